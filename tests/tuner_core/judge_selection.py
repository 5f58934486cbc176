#!/usr/bin/python3
"""Judges the automatic string and the chromatic note on the recordings of
selection_recordings.py: plays each through the tracking tool (--auto
--afinacao N, or --cromatico) and sets what it selected against what was
played.

    judge_selection.py TRACK_EXE OUT_DIR [GROUP...] [--jobs N]

GROUPs (default: every group of selection_recordings.py) are rendered into
OUT_DIR/GROUP/. Prints the misses, then a line per group and variant, and
writes them as JSON lines to OUT_DIR/judge.jsonl ({"type": "summary", ...}).

Figures per event (a pluck or note at onset t0, the next one at t1):
  right     the selection at the first tick at or after t0 + 0.3 s is the
            string or note played (for a pluck that must select nothing:
            the selection before it) and stays so until t1
  switched  a change of selection at a tick not within 0.6 s after an onset
            (counted from the first event on: the program may pick one of
            the strings ringing before the first pluck)
  octave    (chromatic) ticks between t0 + 0.3 s and t1 naming the note
            played an octave or more away
"""

import concurrent.futures
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "selection_recordings.py")
GROUPS = ("auto-ks", "auto-ms", "auto-fr3", "chroma-ks", "chroma-ms")
DECIDE = 0.3
SETTLE = 0.6


def render(out, group):
    folder = os.path.join(out, group)
    r = subprocess.run([sys.executable, GENERATOR, folder, group], capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("%s: %s" % (group, r.stderr))
    with open(os.path.join(folder, "cases.txt")) as f:
        return [(group, folder, line.split()) for line in f if line.strip()]


def ticks(track, folder, fields):
    name, wav, mode, tuning, events = fields
    args = [track, os.path.join(folder, wav)]
    args += ["--auto", "--afinacao", tuning] if mode == "auto" else ["--cromatico"]
    r = subprocess.run(args, capture_output=True, text=True, timeout=600)
    if r.returncode != 0:
        raise RuntimeError("%s: %s" % (name, r.stderr))
    key = "corda" if mode == "auto" else "nota"
    pattern = re.compile(r"^t=([0-9.]+) %s=(\w+)" % key)
    out = []
    for line in r.stdout.splitlines():
        m = pattern.match(line)
        if m:
            out.append((float(m.group(1)), None if m.group(2) == "none" else int(m.group(2))))
    return out


def judge_case(track, group, folder, fields):
    name, _, mode, _, events = fields
    evs = []
    for e in events.split(","):
        t, x = e.split(":")
        evs.append((float(t), None if x == "none" else int(x)))
    seq = ticks(track, folder, fields)
    misses, switched, octave = [], 0, 0
    expected_before = None
    for i, (t0, want) in enumerate(evs):
        t1 = evs[i + 1][0] if i + 1 < len(evs) else seq[-1][0] + 1
        span = [(t, s) for t, s in seq if t0 + DECIDE <= t < t1]
        if want is None:
            want = expected_before  # selects nothing: the selection stays
        ok = bool(span) and all(s == want for _, s in span)
        if mode == "auto" and evs[i][1] is None and expected_before is None:
            ok = True  # nothing to keep yet
        if not ok:
            got = sorted({s for _, s in span}, key=lambda s: -1 if s is None else s)
            misses.append("%s t=%.1f want %s got %s" % (name, t0, want, got))
        if mode == "cromatico":
            octave += sum(1 for _, s in span if s is not None and s != want and (s - want) % 12 == 0)
        expected_before = want
    first = evs[0][0]
    previous = None
    for t, s in seq:
        if t >= first and previous is not None and s != previous:
            if not any(t0 <= t < t0 + SETTLE for t0, _ in evs):
                switched += 1
                misses.append("%s t=%.2f switched %s -> %s without an onset" % (name, t, previous, s))
        previous = s
    return dict(name=name, group=group, variant=name.rsplit("-", 1)[1], events=len(evs),
                right=len(evs) - sum(1 for m in misses if "want" in m), switched=switched, octave=octave,
                misses=misses)


def main(argv):
    args = [a for a in argv[1:]]
    jobs = 2
    if "--jobs" in args:
        i = args.index("--jobs")
        jobs = int(args[i + 1])
        del args[i: i + 2]
    if len(args) < 2 or any(g not in GROUPS for g in args[2:]):
        print(__doc__, file=sys.stderr)
        return 2
    track, out = args[0], args[1]
    groups = args[2:] or GROUPS
    os.makedirs(out, exist_ok=True)
    cases = []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for part in pool.map(lambda g: render(out, g), groups):
            cases += part
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda c: judge_case(track, *c), cases))
    summaries = {}
    for r in results:
        for m in r["misses"]:
            print("miss: " + m)
        s = summaries.setdefault((r["group"], r["variant"]), dict(events=0, right=0, switched=0, octave=0))
        for k in ("events", "right", "switched", "octave"):
            s[k] += r[k]
    lines = []
    print("\n%-10s %-7s %7s %7s %8s %6s" % ("group", "variant", "events", "right%", "switched", "octave"))
    for (group, variant), s in sorted(summaries.items()):
        pct = 100.0 * s["right"] / s["events"] if s["events"] else 0.0
        print("%-10s %-7s %7d %7.1f %8d %6d" % (group, variant, s["events"], pct, s["switched"], s["octave"]))
        lines.append(dict(type="summary", group=group, variant=variant, right_percent=pct, **s))
    with open(os.path.join(out, "judge.jsonl"), "w") as f:
        for line in lines:
            f.write(json.dumps(line) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
