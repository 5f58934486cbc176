#!/usr/bin/python3
"""Judges the precise reading on the recordings of reading_recordings.py: plays
each through the tracking tool and sets its readings against the truth.

    judge_readings.py TRACK_EXE OUT_DIR [GROUP...] [--jobs N] [--fresh] [--strict]

GROUPs (default: strings instrument instrument-fluidr3 glide quiet) are
rendered into OUT_DIR/GROUP/, or reused when already rendered by the current
reading_recordings.py (--fresh renders them again). TRACK_EXE runs on every
case, N at a time (2 by default). Prints a table per case, then one per group
and variant with the targets beside the figures, and writes the same as JSON
lines to OUT_DIR/judge.jsonl ({"type": "case", ...} and {"type": "summary",
...}). --strict: exit 1 when a figure misses its target.

Figures (tick time t: the truth and level at t; the onset is the pluck, as
the truth file's header gives it):
  coverage  % of ticks with a reading, among ticks from onset + 0.5 s while
            the string's level is at least 2 capture steps
  settled   median of (reading - truth) in cents over the last 2 s in which
            the string is at least 2 steps and the truth holds (after a
            glide; from holds_from + 0.5 s of a render); not judged ("-")
            when the string is under 2 steps by the time its pitch holds
  worst     largest |reading - truth| in cents from onset + 0.5 s where the
            truth holds and the string is at least 2 steps: the whole note of
            a string that holds its pitch; for glides where the truth has not
            moved for 0.5 s; for renders from holds_from + 0.5 s (not judged
            when holds_from is none)
  glide     % of readings from onset + 0.5 s within 1 cent of the truth at
            some moment of the 0.15 s before the tick (glides only)
  first     s from the onset to the first tick with a reading; target 0.25 s,
            0.5 s below MIDI 40 (E2)
  off50     readings 50 cents or more from the truth at t, and readings
            before the onset
  quiet     readings on a recording of nothing to read (the quiet group)

Renders (the instrument groups) fall in pitch as they ring until the sample
loops, and their truth follows them (f1(t) in NAME.truth). Before the loop
the fundamental's own peak (own_hz) may sit a few cents from the fitted f1: a
tuner reads that peak, and either is the pitch, so a reading is set against
the range [min, max] of the two, its distance in cents to it (0 within it).
A reading from a window of samples ending at t stands for some moment of its
last 0.75 s, so for them:
  settled   median of the signed distance (negative below the range,
            positive above) to the range of f1 and own_hz at t - 0.1 s, over
            the span above
  worst     from holds_from + 0.5 s, as above: each reading's distance to the
            range of both over [t - 0.75 s, t]: the glides' rule with a
            longer look back
  off50     against f1 at t, as for the others
"""

import concurrent.futures
import json
import math
import os
import statistics
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "reading_recordings.py")
DEFAULT_GROUPS = ("strings", "instrument", "instrument-fluidr3", "glide", "quiet")
VARIANTS = ("clean", "laptop", "laptopnoise", "quiet")
TRUTH_STEP = 0.01

SETTLE = 0.5           # s after the onset before a reading is judged
MIN_LEVEL = 2.0        # capture steps: below this the string is not expected to read
SETTLED_SPAN = 2.0     # s at the end for the settled median
GLIDE_LOOKBACK = 0.15  # s
# A reading from a window of samples ending at the tick stands for some moment
# of the window: a render's worst accepts its truth at any time this far back.
RENDER_LOOKBACK = 0.75  # s
RENDER_LAG = 0.1        # s: a render's settled reading is set against its truth this much earlier

TARGETS = {
    "coverage": 97.0,        # % at least
    "coverage_noisy": 90.0,  # % at least, through laptop and noise
    "settled": 0.1,          # |cents| at most
    "worst": 0.5,            # cents at most
    "glide": 95.0,           # % at least
    "glide_cents": 1.0,
    "off": 50.0,             # cents: never this far off
    "first": 0.25,           # s at most
    "first_low": 0.5,        # s at most below MIDI 40
}


def cents(hz, ref):
    return 1200.0 * math.log2(hz / ref)


def first_target(note):
    return TARGETS["first_low"] if note < 40 else TARGETS["first"]


def coverage_target(variant):
    return TARGETS["coverage_noisy"] if variant == "laptopnoise" else TARGETS["coverage"]


# ---- Recordings -----------------------------------------------------------------


def render(out, groups, jobs, fresh):
    """Renders each group into out/GROUP unless it is there already from the
    current generator; prints how long each took."""
    def one(group):
        folder = os.path.join(out, group)
        listing = os.path.join(folder, "cases.txt")
        if not fresh and os.path.exists(listing) and os.path.getmtime(listing) >= os.path.getmtime(GENERATOR):
            return group, None, ""
        start = time.monotonic()
        r = subprocess.run([sys.executable, GENERATOR, folder, group], capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("rendering %s failed:\n%s" % (group, r.stderr))
        return group, time.monotonic() - start, r.stderr

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for group, seconds, log in pool.map(one, groups):
            if seconds is None:
                print("%-20s reused" % group)
            else:
                print("%-20s rendered in %.1f s" % (group, seconds))
                skipped = [line for line in log.splitlines() if "skipped" in line]
                for line in skipped:
                    print("  " + line)


class Case:
    def __init__(self, group, folder, line):
        fields = line.split()
        self.group = group
        self.name, self.wav, self.kind = fields[0], os.path.join(folder, fields[1]), fields[3]
        self.note = int(fields[2])
        self.pitch = fields[5] if len(fields) > 5 else None
        self.segments = [] if fields[4] == "-" else [tuple(float(v) for v in s.split(":"))
                                                      for s in fields[4].split(",")]
        self.header = {}
        self.times = self.truth = self.level = self.own = None
        path = os.path.join(folder, self.name + ".truth")
        # A render's truth file follows its pitch as it rings.
        self.follows = self.kind == "measured" and os.path.exists(path)
        if os.path.exists(path):
            self.load_truth(path)
        elif self.segments:
            self.from_segments()

    def load_truth(self, path):
        rows = []
        with open(path) as f:
            for i, line in enumerate(f):
                if line.startswith("#"):
                    if i == 0:
                        self.header = dict(kv.split("=", 1) for kv in line[1:].split() if "=" in kv)
                    continue
                fields = line.split()
                t, hz, level = fields[:3]
                # own_hz: the fundamental's own peak; the truth itself when absent.
                own = fields[4] if len(fields) > 4 else hz
                rows.append((float(t), math.nan if hz == "none" else float(hz), float(level),
                             math.nan if own == "none" else float(own)))
        a = np.array(rows)
        self.times, self.truth, self.level, self.own = a[:, 0], a[:, 1], a[:, 2], a[:, 3]

    def from_segments(self):
        """Cases of the older groups: the truth of each pluck until the next,
        the level unknown (taken as strong throughout)."""
        with open(self.wav, "rb") as f:
            f.seek(0, 2)
            seconds = (f.tell() - 44) / 11025.0
        self.times = np.arange(0.0, seconds + 1e-9, TRUTH_STEP)
        self.truth = np.full(len(self.times), math.nan)
        for onset, hz in self.segments:
            self.truth[self.times >= onset - 1e-9] = hz
        self.level = np.full(len(self.times), np.inf)
        self.own = self.truth
        self.header = {"onset": str(self.segments[0][0]), "holds_pitch": "1" if self.kind == "exact" else "0"}

    @property
    def variant(self):
        return self.header.get("variant", "-")

    @property
    def judged(self):
        return self.times is not None and self.kind in ("exact", "measured", "glide", "weak")


def load_cases(out, groups):
    cases = []
    for group in groups:
        folder = os.path.join(out, group)
        with open(os.path.join(folder, "cases.txt")) as f:
            cases += [Case(group, folder, line) for line in f if line.strip()]
    return [c for c in cases if c.kind != "listen"]


# ---- Tracking -----------------------------------------------------------------------


def track(exe, case):
    """The tool's ticks: [(t, hz or None, every field)]."""
    args = [exe, case.wav, str(case.note)]
    if case.pitch:
        args += ["--diapasao", case.pitch]
    r = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise RuntimeError("%s failed on %s:\n%s%s" % (exe, case.name, r.stdout, r.stderr))
    ticks = []
    for line in r.stdout.splitlines():
        if not line.startswith("t="):
            continue
        fields = dict(tok.split("=", 1) for tok in line.split() if "=" in tok)
        hz = fields.get("hz", "none")
        ticks.append((float(fields["t"]), None if hz == "none" else float(hz), fields))
    if not ticks:
        raise RuntimeError("%s printed no tick on %s:\n%s" % (exe, case.name, r.stdout))
    return ticks


# ---- Judging ----------------------------------------------------------------------


def judge(case, ticks):
    out = {"type": "case", "group": case.group, "variant": case.variant, "name": case.name,
           "note": case.note, "kind": case.kind, "ticks": len(ticks),
           "readings": sum(1 for _, hz, _ in ticks if hz is not None)}
    if not case.judged:
        out["quiet_readings"] = out["readings"]
        return out

    onset = float(case.header["onset"])

    def at(t):
        return min(max(int(round(t / TRUTH_STEP)), 0), len(case.times) - 1)

    def truth_span(a, b, own=False):
        """(lo, hi) of the truth over [a, b], and of the fundamental's own
        peak too when own."""
        seg = case.truth[at(a): at(b) + 1]
        if own:
            seg = np.concatenate([seg, case.own[at(a): at(b) + 1]])
        seg = seg[~np.isnan(seg)]
        return (float(np.min(seg)), float(np.max(seg))) if len(seg) else None

    def off_span(hz, span):
        """Cents from hz to the nearest truth of span (lo, hi); 0 within it,
        negative below it."""
        lo, hi = span
        return cents(hz, hi) if hz > hi else (cents(hz, lo) if hz < lo else 0.0)

    holds = case.header.get("holds_pitch") == "1"
    holds_from = case.header.get("holds_from", "none")
    if case.follows:
        # A render holds its pitch from where its header says, or never.
        steady_from = float(holds_from) + SETTLE if holds_from != "none" else None
    else:
        steady_from = onset + SETTLE if holds else (float(holds_from) + SETTLE if holds_from != "none" else None)
    if steady_from is not None:
        steady_from = max(steady_from, onset + SETTLE)
    worst_from = steady_from

    eligible = covered = early = off = 0
    errors = []          # (t, cents) of readings after the onset
    readings = []        # (t, hz) of the same
    first = None
    pms = []
    audible_end = None
    strong_times = set()  # ticks with a reading while the string is at least MIN_LEVEL
    for t, hz, fields in ticks:
        i = at(t)
        strong = case.level[i] >= MIN_LEVEL
        if t >= onset and strong:
            audible_end = t
        if t >= onset + SETTLE and strong:
            eligible += 1
            covered += hz is not None
        if hz is None:
            continue
        if t < onset or math.isnan(case.truth[i]):
            early += 1
            continue
        if first is None:
            first = t - onset
        e = cents(hz, case.truth[i])
        errors.append((t, e))
        readings.append((t, hz))
        if strong:
            strong_times.add(t)
        off += abs(e) >= TARGETS["off"]
        if fields.get("pm", "none") not in ("none", ""):
            pms.append(float(fields["pm"]))

    # Settled: the last 2 s of the string while it is audible and the truth
    # holds; a render that never holds its pitch, over its last 2 s.
    end = ticks[-1][0]
    if case.kind == "glide":
        steady_from = float(case.header["glide_from"]) + float(case.header["glide_seconds"])
    elif steady_from is None:
        steady_from = end - SETTLED_SPAN
    settled_expected = audible_end is not None and audible_end >= steady_from
    if settled_expected:
        lo, hi = max(steady_from, audible_end - SETTLED_SPAN, onset + SETTLE), audible_end
    else:
        lo, hi = max(end - SETTLED_SPAN, onset + SETTLE), end
    if case.follows:
        window = [off_span(hz, truth_span(t - RENDER_LAG, t - RENDER_LAG, own=True))
                  for t, hz in readings if lo - 1e-9 <= t <= hi + 1e-9]
    else:
        window = [e for t, e in errors if lo - 1e-9 <= t <= hi + 1e-9]
    # Judged only where the string is strong enough to be expected to read.
    settled = statistics.median(window) if window and settled_expected else None

    worst = None
    if case.follows and worst_from is not None:
        offs = [abs(off_span(hz, truth_span(t - RENDER_LOOKBACK, t, own=True)))
                for t, hz in readings if t >= worst_from - 1e-9 and t in strong_times]
        worst = max(offs) if offs else None
    elif worst_from is not None:
        steady = []
        for t, e in errors:
            if t < worst_from - 1e-9 or t not in strong_times:
                continue
            span = truth_span(t - SETTLE, t)
            if span and cents(span[1], span[0]) < 1e-6:
                steady.append(abs(e))
        worst = max(steady) if steady else None

    glide = None
    judged_readings = hits = 0
    if case.kind == "glide":
        for t, hz, _ in ticks:
            if hz is None or t < onset + SETTLE:
                continue
            judged_readings += 1
            hits += abs(off_span(hz, truth_span(t - GLIDE_LOOKBACK, t))) <= TARGETS["glide_cents"]
        glide = 100.0 * hits / judged_readings if judged_readings else 0.0

    out.update({
        "onset": onset, "holds_pitch": holds, "holds_from": holds_from, "follows": case.follows,
        "worst_from": worst_from, "settled_from": lo, "settled_to": hi,
        "eligible_ticks": eligible, "covered_ticks": covered,
        "coverage": 100.0 * covered / eligible if eligible else None,
        "settled": settled, "settled_expected": settled_expected, "worst": worst, "glide": glide, "first": first,
        "off50": off + early, "early": early, "glide_readings": judged_readings, "glide_hits": hits,
        "median_pm": statistics.median(pms) if pms else None,
    })
    out["misses"] = misses(out)
    return out


def misses(r):
    """The figures of one case that miss their targets."""
    m = []
    if r["coverage"] is not None and r["coverage"] < coverage_target(r["variant"]):
        m.append("coverage")
    if (r["settled"] is None and r["settled_expected"]) or (r["settled"] is not None
                                                             and abs(r["settled"]) > TARGETS["settled"]):
        m.append("settled")
    if r["worst"] is not None and r["worst"] > TARGETS["worst"]:
        m.append("worst")
    if r["glide"] is not None and r["glide"] < TARGETS["glide"]:
        m.append("glide")
    if r["first"] is None or r["first"] > first_target(r["note"]) + 1e-9:
        m.append("first")
    if r["off50"]:
        m.append("off50")
    return m


def summarize(group, variant, rs):
    s = {"type": "summary", "group": group, "variant": variant, "cases": len(rs)}
    if all("quiet_readings" in r for r in rs):
        s["quiet_readings"] = sum(r["quiet_readings"] for r in rs)
        s["targets"] = {"quiet_readings": 0}
        s["pass"] = s["quiet_readings"] == 0
        return s
    rs = [r for r in rs if "coverage" in r]
    eligible = sum(r["eligible_ticks"] for r in rs)
    covs = [r["coverage"] for r in rs if r["coverage"] is not None]
    settled = [r["settled"] for r in rs if r["settled"] is not None]
    worst = [r["worst"] for r in rs if r["worst"] is not None]
    glides = [r for r in rs if r["glide"] is not None]
    firsts = [r["first"] for r in rs if r["first"] is not None]
    s.update({
        "coverage": 100.0 * sum(r["covered_ticks"] for r in rs) / eligible if eligible else None,
        "coverage_min": min(covs) if covs else None,
        "settled_max_abs": max(settled, key=abs) if settled else None,
        "settled_missing": sum(1 for r in rs if r["settled"] is None),
        "settled_over": sum(1 for r in rs if "settled" in r["misses"]),
        "worst": max(worst) if worst else None,
        "worst_cases": len(worst),
        "worst_over": sum(1 for w in worst if w > TARGETS["worst"]),
        "glide": (100.0 * sum(r["glide_hits"] for r in glides) / max(1, sum(r["glide_readings"] for r in glides))
                  if glides else None),
        "first_max": max(firsts) if firsts else None,
        "first_none": len(rs) - len(firsts),
        "first_over": sum(1 for r in rs if "first" in r["misses"]),
        "off50": sum(r["off50"] for r in rs),
        "cases_missing": sum(1 for r in rs if r["misses"]),
    })
    s["targets"] = {"coverage": coverage_target(variant), "settled": TARGETS["settled"], "worst": TARGETS["worst"],
                    "glide": TARGETS["glide"] if glides else None,
                    "first": "%g (%g below MIDI 40)" % (TARGETS["first"], TARGETS["first_low"]), "off50": 0}
    s["pass"] = s["cases_missing"] == 0
    return s


# ---- Printing ---------------------------------------------------------------------


def fmt(v, spec, miss=False, none="-"):
    text = none if v is None else spec % v
    return text + ("!" if miss else " ")


def case_line(r):
    if "quiet_readings" in r:
        return "%-28s %4d  quiet readings %d%s" % (r["name"], r["note"], r["quiet_readings"],
                                                   "!" if r["quiet_readings"] else "")
    m = r["misses"]
    worst = r["worst"]
    return "%-28s %4d %7s %8s %7s %7s %7s %6s  %s" % (
        r["name"], r["note"],
        fmt(r["coverage"], "%.1f", "coverage" in m),
        fmt(r["settled"], "%+.3f", "settled" in m),
        fmt(worst, "%.3f", "worst" in m),
        fmt(r["glide"], "%.1f", "glide" in m, none=""),
        fmt(r["first"], "%.2f", "first" in m, none="none"),
        fmt(r["off50"], "%d", "off50" in m),
        note_line(r))


def note_line(r):
    if r["worst_from"] is None:
        return "(never holds its pitch)"
    if not r["follows"] or r["holds_pitch"]:
        return ""
    return "(drifts to its end)" if r["holds_from"] == "none" else "(drifts, holds from %s s)" % r["holds_from"]


CASE_HEAD = "%-28s %4s %7s %8s %7s %7s %7s %6s" % ("case", "note", "cov%", "settled", "worst", "glide%",
                                                  "first", "off50")


def summary_line(s):
    if "quiet_readings" in s:
        return "%-30s %5d  quiet readings %d (target 0)%s" % (s["group"] + "/" + s["variant"], s["cases"],
                                                               s["quiet_readings"], "" if s["pass"] else "  MISS")
    return "%-30s %5d %6s %6s %9s %4s %7s %5s %7s %6s %4s %5s %6s" % (
        s["group"] + "/" + s["variant"], s["cases"],
        fmt(s["coverage"], "%.1f", s["coverage"] is not None and s["coverage"] < s["targets"]["coverage"]),
        fmt(s["coverage_min"], "%.1f"),
        fmt(s["settled_max_abs"], "%+.3f", bool(s["settled_over"])),
        "%d" % s["settled_over"],
        fmt(s["worst"], "%.3f", bool(s["worst_over"])),
        "%d/%d" % (s["worst_over"], s["worst_cases"]),
        fmt(s["glide"], "%.1f", s["glide"] is not None and s["glide"] < TARGETS["glide"], none=""),
        fmt(s["first_max"], "%.2f", bool(s["first_over"]), none="none"),
        "%d" % s["first_over"],
        fmt(s["off50"], "%d", bool(s["off50"])),
        "%d" % s["cases_missing"])


SUMMARY_HEAD = ("%-30s %5s %6s %6s %9s %4s %7s %5s %7s %6s %4s %5s %6s"
                % ("group/variant", "cases", "cov%", "min", "settled", "over", "worst", "over", "glide%",
                   "first", "over", "off50", "missed"))
SUMMARY_TARGETS = ("%-30s %5s %6s %6s %9s %4s %7s %5s %7s %6s %4s %5s"
                   % ("target", "", ">=97", "(90 n)", "<=0.100", "", "<=0.500", "", ">=95", "<=.25", "(.5<40)", "0"))


def main(argv):
    args, jobs, fresh, strict = [], 2, False, False
    it = iter(argv[1:])
    for a in it:
        if a == "--jobs":
            jobs = int(next(it))
        elif a == "--fresh":
            fresh = True
        elif a == "--strict":
            strict = True
        else:
            args.append(a)
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    exe, out, groups = args[0], args[1], args[2:] or list(DEFAULT_GROUPS)
    os.makedirs(out, exist_ok=True)
    start = time.monotonic()
    render(out, groups, jobs, fresh)
    rendered = time.monotonic()
    cases = load_cases(out, groups)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda c: judge(c, track(exe, c)), cases))
    tracked = time.monotonic()

    print("\n%s on %d cases (render %.1f s, tracking %.1f s)" % (exe, len(cases), rendered - start,
                                                                 tracked - rendered))
    print("! marks a figure that misses its target; worst over the steady part of the note. Renders (their")
    print("truth follows their pitch): a reading is set against the range of f1 and the fundamental's own peak,")
    print("0 within it; worst from holds_from + 0.5 s against the range over the %g s before the tick, settled"
          % RENDER_LOOKBACK)
    print("against the range %g s before the tick (signed: below it negative); off50 against f1. first: from"
          % RENDER_LAG)
    print("the onset, <= %g s, <= %g s below MIDI 40\n" % (TARGETS["first"], TARGETS["first_low"]))
    print(CASE_HEAD)
    order = {v: i for i, v in enumerate(VARIANTS)}
    results.sort(key=lambda r: (groups.index(r["group"]), order.get(r["variant"], len(order))))
    keys = []
    for r in results:
        key = (r["group"], r["variant"])
        if key not in keys:
            keys.append(key)
            print("-- %s/%s" % key)
        print(case_line(r))
    for g in groups:
        if not any(c.group == g for c in cases):
            print("-- %s: no cases (its sound font is missing?)" % g)
    summaries = [summarize(g, v, [r for r in results if (r["group"], r["variant"]) == (g, v)]) for g, v in keys]
    print("\nsettled: the largest |median| of the group's cases and how many miss; worst: the largest and how many")
    print("of the judged cases miss; first: the latest and how many miss; missed: cases missing any target\n")
    print(SUMMARY_HEAD)
    print(SUMMARY_TARGETS)
    for s in summaries:
        print(summary_line(s))
    with open(os.path.join(out, "judge.jsonl"), "w") as f:
        for r in results + summaries:
            f.write(json.dumps(r, sort_keys=True) + "\n")
    print("\nJSON lines: %s" % os.path.join(out, "judge.jsonl"))
    return 1 if strict and not all(s["pass"] for s in summaries) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
