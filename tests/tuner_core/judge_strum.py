#!/usr/bin/python3
"""Judges the all-strings reading on the strums of strum_recordings.py: plays
each through the tracking tool (--todas --afinacao N) and sets every
string's readings against that string's truth.

    judge_strum.py TRACK_EXE OUT_DIR GROUP... [--jobs N] [--fresh]

GROUPs (strum-ks, strum-ms, strum-fr3) are rendered into OUT_DIR/GROUP/, or
reused when already rendered by the current generators (--fresh renders them
again). TRACK_EXE runs on every recording, N at a time (2 by default). The
tool prints a line per tick, "t=SECONDS nNOTE=<+-cents|none> ...", a field
per string of the tuning, lowest first, in cents from the string's target at
A4 = 440 Hz; lines not starting with "t=" (its closing medians) are ignored.
Prints what missed, a table per group and variant and one per string, and
writes OUT_DIR/judge.jsonl, a line per group and variant. Exit 0 whatever the
figures (the tests hold their floors); 1 when the tool fails or prints ticks
that cannot be read, 2 for bad arguments.

Times are from the strum (its first string, t0) to the damping (td), tick
time t. A reading's distance to a string's truth, in cents: to the range
[min, max] of the truth (f1 and the fundamental's own peak alike) over
[t - 0.75 s, t], 0 within it (a reading from a window of samples ending at t
stands for some moment of it); the look-back starts no earlier than the
string's onset, and for the steady spans no earlier than the span. A string
is judged on its coverage, its steady spans and its re-pluck only while it
is at least 2 capture steps strong (its own level in the truth file, as the
recording holds it): high strings fade under that a few seconds after a
strum. Every reading of a played string counts for off5 and worst.

judge.jsonl: {"type": "summary", then these keys, in this order}
  group, variant       the recordings' group and clean|laptop
  recordings           recordings judged
  played, muted        strings played and muted, over the recordings
  quiet_percent        % of the ticks of played strings from t0 + 0.8 s
                       until td where the string is under 2 steps (not
                       judged for coverage, steadiness or re-plucks)
  coverage_percent     (i) % of the ticks of played strings from t0 + 0.8 s
                       until td, while at least 2 steps, that have a
                       reading (target 90)
  steady_pairs         (recording, played string) pairs whose truth holds
                       within 0.3 c over 0.8-2.0 s or 3.0-5.0 s after t0,
                       with ticks there while at least 2 steps
  steady_pass_percent  (ii) % of those pairs with readings in those spans,
                       every one within 1 c of the truth (target 95)
  steady_readings      readings of played strings in those spans (while at
                       least 2 steps)
  within_1c_percent    (ii) % of those readings within 1 c (0 with none)
  off5                 (iii) readings of played strings from t0 until td
                       5 c or more from the truth, or before the string was
                       struck (target 0)
  worst_cents          the largest distance of those readings (null: none)
  replucks             strings played again
  repluck_followed     of them, those whose readings came within 1 c of the
                       new truth and stayed there until td
  repluck_follow_max_s (iv) the longest time from a re-pluck to the tick
                       from which they did (null: none followed)
  repluck_late         re-plucks followed later than 0.5 s, or never
                       (target 0)
  muted_readings       (v) readings of muted strings, anywhere (target 0)
  silence_readings     (vi) readings of any string before t0 or from
                       td + 0.3 s (target 0)
  strings              per string name (nNOTE, the MIDI note of its
                       target): ticks (judged for coverage), quiet_percent,
                       coverage_percent, steady_readings, within_1c_percent,
                       worst_cents, as above
"""

import concurrent.futures
import json
import math
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "strum_recordings.py")
SOURCES = [GENERATOR] + [os.path.join(HERE, f) for f in ("reading_recordings.py", "selection_recordings.py")]
GROUPS = ("strum-ks", "strum-ms", "strum-fr3")
TRUTH_STEP = 0.01

COVER_FROM = 0.8       # s after the strum
STEADY_SPANS = ((0.8, 2.0), (3.0, 5.0))
LOOKBACK = 0.75        # s
SILENT_AFTER = 0.3     # s after the damping
WITHIN = 1.0           # cents
OFF = 5.0              # cents
FOLLOW = 0.5           # s
MIN_LEVEL = 2.0        # capture steps: a string quieter than this is not expected to read

TARGETS = dict(coverage_percent=90.0, steady_pass_percent=95.0, off5=0, repluck_late=0, muted_readings=0,
               silence_readings=0)

def note_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


# ---- Recordings -----------------------------------------------------------------


def render(out, groups, jobs, fresh):
    """Renders each group into out/GROUP unless the current generators made
    it already; answers the cases, (group, folder, line fields)."""
    newest = max(os.path.getmtime(f) for f in SOURCES)

    def one(group):
        folder = os.path.join(out, group)
        listing = os.path.join(folder, "cases.txt")
        took = None
        if fresh or not os.path.exists(listing) or os.path.getmtime(listing) < newest:
            start = time.monotonic()
            r = subprocess.run([sys.executable, GENERATOR, folder, group], capture_output=True, text=True)
            if r.returncode != 0:
                raise RuntimeError("rendering %s failed:\n%s" % (group, r.stderr))
            took = time.monotonic() - start
            for line in r.stderr.splitlines():
                if "skipped" in line:
                    print("  " + line)
        with open(listing) as f:
            cases = [(group, folder, line.split()) for line in f if line.strip()]
        print("%-10s %s, %d recordings" % (group, "reused" if took is None else "rendered in %.1f s" % took,
                                           len(cases)))
        return cases

    cases = []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for part in pool.map(one, groups):
            cases += part
    return cases


class String:
    def __init__(self, note, state, repluck):
        self.note, self.state, self.repluck = note, state, repluck
        self.name = "n%d" % note
        self.onset = None
        self.steady = (0, 0)
        self.f1 = self.own = None  # cents from the target on the truth grid, NaN where none
        self.steps = None          # the string's own level on the truth grid, capture steps

    def loud(self, t):
        """Whether the string is loud enough at t to be judged on."""
        return self.steps[min(int(round(t / TRUTH_STEP)), len(self.steps) - 1)] >= MIN_LEVEL


class Recording:
    def __init__(self, group, folder, fields):
        self.group = group
        self.name, wav, tuning, onset, damp, strings = fields
        self.wav = os.path.join(folder, wav)
        self.tuning = int(tuning)
        self.onset, self.damp = float(onset), float(damp)
        self.variant = self.name.rsplit("-", 1)[1]
        self.strings = []
        for s in strings.split(","):
            parts = s.split(":")
            self.strings.append(String(int(parts[0]), parts[1], float(parts[2]) if len(parts) > 2 else None))
        self.read_truth(os.path.join(folder, self.name + ".truth"))

    def read_truth(self, path):
        by_name = {s.name: s for s in self.strings}
        rows = []
        with open(path) as f:
            for line in f:
                if line.startswith("# string "):
                    words = line.split()
                    keys = dict(w.split("=", 1) for w in words[3:])
                    s = by_name[words[2]]
                    s.onset = float(keys["onset"])
                    s.steady = tuple(int(v) for v in keys["steady"].split(","))
                elif not line.startswith("#"):
                    rows.append([math.nan if v == "none" else float(v) for v in line.split()])
        table = np.array(rows)
        for k, s in enumerate(self.strings):
            target = note_hz(s.note)
            with np.errstate(invalid="ignore"):
                s.f1 = 1200.0 * np.log2(table[:, 1 + 3 * k] / target)
                s.own = 1200.0 * np.log2(table[:, 2 + 3 * k] / target)
            s.steps = table[:, 3 + 3 * k]

    def ticks(self, track):
        """[(t, {name: cents or None})] as the tool read the recording."""
        r = subprocess.run([track, self.wav, "--todas", "--afinacao", str(self.tuning)],
                           capture_output=True, text=True, timeout=900)
        if r.returncode != 0:
            raise RuntimeError("%s: the tool exited %d: %s" % (self.name, r.returncode, r.stderr.strip()))
        names = [s.name for s in self.strings]
        out = []
        for line in r.stdout.splitlines():
            if not line.startswith("t="):
                continue
            words = line.split()
            fields = [w.split("=", 1) for w in words[1:]]
            try:
                if [f[0] for f in fields] != names:
                    raise ValueError
                out.append((float(words[0][2:]), {n: None if v == "none" else float(v) for n, v in fields}))
            except (ValueError, IndexError):
                raise RuntimeError("%s: cannot read the tick %r (strings %s)" % (self.name, line, " ".join(names)))
        if not out:
            raise RuntimeError("%s: the tool printed no tick" % self.name)
        return out


def distance(s, cents, start, t):
    """|cents| off the range of s's truth over [start, t]; None where the
    truth is none throughout."""
    i0 = max(0, int(math.ceil(start / TRUTH_STEP - 1e-6)))
    i1 = min(len(s.f1) - 1, int(math.floor(t / TRUTH_STEP + 1e-6)))
    span = np.concatenate([s.f1[i0: i1 + 1], s.own[i0: i1 + 1]])
    span = span[~np.isnan(span)]
    if len(span) == 0:
        return None
    return max(np.min(span) - cents, cents - np.max(span), 0.0)


# ---- Judging one recording --------------------------------------------------------


def judge(track, rec):
    seq = rec.ticks(track)
    per = {}
    problems = []
    silence = 0
    for t, readings in seq:
        if t < rec.onset - 1e-9 or t >= rec.damp + SILENT_AFTER - 1e-9:
            silence += sum(1 for v in readings.values() if v is not None)
    if silence:
        problems.append("%d readings on silence" % silence)
    for s in rec.strings:
        f = dict(ticks=0, covered=0, quiet=0, steady_readings=0, within=0, off5=0, worst=None, muted_readings=0,
                 pairs=0, passed=0, follow=None)
        per[s.name] = f
        if s.state == "muted":
            f["muted_readings"] = sum(1 for _, r in seq if r[s.name] is not None)
            if f["muted_readings"]:
                problems.append("%s (muted) read %d times" % (s.name, f["muted_readings"]))
            continue
        spans = [(rec.onset + a, rec.onset + b) for (a, b), ok in zip(STEADY_SPANS, s.steady) if ok]
        span_ok = True
        span_seen = span_loud = 0
        worst_at = None
        for t, r in seq:
            loud = s.loud(t)
            span_loud += loud and any(a - 1e-9 <= t < b - 1e-9 for a, b in spans)
            if rec.onset + COVER_FROM - 1e-9 <= t < rec.damp - 1e-9:
                if loud:
                    f["ticks"] += 1
                    f["covered"] += r[s.name] is not None
                else:
                    f["quiet"] += 1
            v = r[s.name]
            if v is None or not (rec.onset - 1e-9 <= t < rec.damp - 1e-9):
                continue
            d = distance(s, v, max(t - LOOKBACK, s.onset), t) if t >= s.onset - 1e-9 else None
            if d is None or d >= OFF:
                f["off5"] += 1
            if d is not None and (f["worst"] is None or d > f["worst"]):
                f["worst"], worst_at = d, t
            for a, b in spans:
                if loud and a - 1e-9 <= t < b - 1e-9:
                    ds = distance(s, v, max(t - LOOKBACK, a), t)
                    f["steady_readings"] += 1
                    span_seen += 1
                    if ds is not None and ds <= WITHIN:
                        f["within"] += 1
                    else:
                        span_ok = False
        # A pair is judged where it holds its pitch while loud enough.
        f["pairs"] = int(span_loud > 0)
        f["passed"] = int(f["pairs"] and span_ok and span_seen > 0)
        if s.repluck is not None:
            f["follow"] = follow_time(s, seq, rec.damp)
        cover = 100.0 * f["covered"] / f["ticks"] if f["ticks"] else 0.0
        misses = []
        if cover < TARGETS["coverage_percent"]:
            misses.append("coverage %.0f %%" % cover)
        if f["pairs"] and not f["passed"]:
            misses.append("%d of %d steady readings within 1 c" % (f["within"], f["steady_readings"]))
        if f["off5"]:
            misses.append("%d readings 5 c off (worst %s)" % (
                f["off5"], "none" if f["worst"] is None else "%.2f c at t=%.2f" % (f["worst"], worst_at)))
        if s.repluck is not None and (f["follow"] is None or f["follow"] > FOLLOW):
            misses.append("re-pluck %s" % ("never followed" if f["follow"] is None else
                                           "followed after %.2f s" % f["follow"]))
        if misses:
            problems.append("%s: %s" % (s.name, ", ".join(misses)))
    return dict(rec=rec, strings=per, silence=silence, problems=problems)


def follow_time(s, seq, damp):
    """Seconds from the re-pluck to the tick from which every reading until
    the damping is within 1 c of the new truth (None: no such tick)."""
    after = [(t, r[s.name]) for t, r in seq if s.repluck - 1e-9 <= t < damp - 1e-9 and s.loud(t)]
    since = None
    for t, v in after:
        if v is None:
            continue
        d = distance(s, v, max(t - LOOKBACK, s.repluck), t)
        if d is not None and d <= WITHIN:
            if since is None:
                since = t
        else:
            since = None
    return None if since is None else since - s.repluck


# ---- Figures ------------------------------------------------------------------------


def pct(part, whole):
    return 100.0 * part / whole if whole else 0.0


def worst_of(values):
    values = [v for v in values if v is not None]
    return max(values) if values else None


def summarise(group, variant, results):
    strings = {}
    allf = []
    follows = []
    played = muted = 0
    for res in results:
        for s in res["rec"].strings:
            f = res["strings"][s.name]
            if s.state == "muted":
                muted += 1
            else:
                played += 1
                allf.append(f)
                strings.setdefault(s.name, []).append(f)
            if s.repluck is not None:
                follows.append(f["follow"])
    muted_readings = sum(res["strings"][s.name]["muted_readings"] for res in results for s in res["rec"].strings)

    def figures(fs):
        ticks = sum(f["ticks"] for f in fs)
        steady = sum(f["steady_readings"] for f in fs)
        quiet = sum(f["quiet"] for f in fs)
        return dict(ticks=ticks, quiet_percent=round(pct(quiet, quiet + ticks), 2),
                    coverage_percent=round(pct(sum(f["covered"] for f in fs), ticks), 2),
                    steady_readings=steady, within_1c_percent=round(pct(sum(f["within"] for f in fs), steady), 2),
                    worst_cents=worst_of([f["worst"] for f in fs]))

    whole = figures(allf)
    pairs = sum(f["pairs"] for f in allf)
    followed = [v for v in follows if v is not None]
    return dict(
        type="summary", group=group, variant=variant, recordings=len(results), played=played, muted=muted,
        quiet_percent=whole["quiet_percent"], coverage_percent=whole["coverage_percent"], steady_pairs=pairs,
        steady_pass_percent=round(pct(sum(f["passed"] for f in allf), pairs), 2),
        steady_readings=whole["steady_readings"], within_1c_percent=whole["within_1c_percent"],
        off5=sum(f["off5"] for f in allf),
        worst_cents=None if whole["worst_cents"] is None else round(whole["worst_cents"], 3),
        replucks=len(follows), repluck_followed=len(followed),
        repluck_follow_max_s=round(max(followed), 3) if followed else None,
        repluck_late=sum(1 for v in follows if v is None or v > FOLLOW + 1e-9),
        muted_readings=muted_readings, silence_readings=sum(res["silence"] for res in results),
        strings={name: dict(figures(fs), worst_cents=None if figures(fs)["worst_cents"] is None
                            else round(figures(fs)["worst_cents"], 3))
                 for name, fs in sorted(strings.items(), key=lambda kv: int(kv[0][1:]))})


def show(value, fmt):
    return "-" if value is None else fmt % value


def print_tables(summaries):
    print("\n%-10s %-7s %4s %6s %7s %7s %8s %5s %7s %7s %4s %6s %7s" % (
        "group", "variant", "recs", "quiet%", "cover%", "steady%", "within%", "off5", "worst", "follow", "late",
        "muted", "silence"))
    print("%-10s %-7s %4s %6s %7s %7s %8s %5s %7s %7s %4s %6s %7s" % (
        "(target)", "", "", "", ">=90", ">=95", "", "0", "<5", "<=0.5", "0", "0", "0"))
    for s in summaries:
        print("%-10s %-7s %4d %6.1f %7.1f %7.1f %8.1f %5d %7s %7s %4d %6d %7d" % (
            s["group"], s["variant"], s["recordings"], s["quiet_percent"], s["coverage_percent"],
            s["steady_pass_percent"],
            s["within_1c_percent"], s["off5"], show(s["worst_cents"], "%.2f"),
            show(s["repluck_follow_max_s"], "%.2f"), s["repluck_late"], s["muted_readings"],
            s["silence_readings"]))
    print("\n%-10s %-7s %-6s %6s %6s %7s %8s %8s %7s" % ("group", "variant", "string", "ticks", "quiet%", "cover%",
                                                          "steady", "within%", "worst"))
    for s in summaries:
        for name, f in s["strings"].items():
            print("%-10s %-7s %-6s %6d %6.1f %7.1f %8d %8.1f %7s" % (
                s["group"], s["variant"], name, f["ticks"], f["quiet_percent"], f["coverage_percent"],
                f["steady_readings"],
                f["within_1c_percent"], show(f["worst_cents"], "%.2f")))


def main(argv):
    args = list(argv[1:])
    jobs, fresh = 2, False
    if "--jobs" in args:
        i = args.index("--jobs")
        jobs = int(args[i + 1])
        del args[i: i + 2]
    if "--fresh" in args:
        args.remove("--fresh")
        fresh = True
    if len(args) < 3 or any(g not in GROUPS for g in args[2:]):
        print(__doc__, file=sys.stderr)
        return 2
    track, out, groups = args[0], args[1], args[2:]
    os.makedirs(out, exist_ok=True)
    # No figures from an earlier run may stand for a run that breaks.
    jsonl = os.path.join(out, "judge.jsonl")
    if os.path.exists(jsonl):
        os.remove(jsonl)
    try:
        start = time.monotonic()
        recordings = [Recording(*c) for c in render(out, groups, jobs, fresh)]
        print("rendering took %.1f s" % (time.monotonic() - start))
        start = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            results = list(pool.map(lambda rec: judge(track, rec), recordings))
        print("judging %d recordings took %.1f s" % (len(results), time.monotonic() - start))
    except (RuntimeError, subprocess.TimeoutExpired, OSError) as e:
        print("judge_strum: %s" % e, file=sys.stderr)
        return 1
    for res in results:
        for p in res["problems"]:
            print("miss: %s %s" % (res["rec"].name, p))
    summaries = []
    for group in groups:
        for variant in ("clean", "laptop"):
            part = [r for r in results if r["rec"].group == group and r["rec"].variant == variant]
            if part:
                summaries.append(summarise(group, variant, part))
    print_tables(summaries)
    with open(jsonl, "w") as f:
        for s in summaries:
            f.write(json.dumps(s) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
