#!/usr/bin/python3
"""Renders strums, every string of a tuning struck at once, as the tuner
captures sound (11025 Hz, 8-bit mono WAV), with what each string truly holds.

    strum_recordings.py OUT_DIR [GROUP...]

Groups (all when none is named):
  strum-ks   Karplus-Strong strings with inharmonicity (reading_recordings'
             strings, ringing twice as long: lower ones longer and stiffer)
  strum-ms   MuseScore General (Lite) guitars (programs 24-27) and basses
             (33, 34), each string rendered alone with its own pitch bend
  strum-fr3  the same from FluidR3 (other strums); none without it

Each group holds 14 strums (10 of standard tuning, 2 of DADGAD, 2 of a
4-string bass), each clean and through a laptop microphone's response
(second-order high-pass at 150 Hz; the name's last word). A recording is
1 s of room noise, then the strum: every string up to 30 cents off its note,
its level within 6 dB either side of the others', 8 to 30 ms after the one
before, low to high (down) or high to low (up). The strings ring until
5.5 s after the strum, a hand then damps them all (within a few tens of ms)
and 1.5 s of room noise ends the recording. What a strum holds (the
content, the name's second-last word):
  all      every string played
  muted    the two highest strings muted: their attack, then gone within
           50 ms (they must never read)
  repluck  one string played again 2 s after the strum, 10 to 30 cents from
           its first pitch (the first dies as the second starts)
  weak     one low string whose fundamental is 25 dB down (high-passed, as
           a small microphone or a thin body hears it)

OUT_DIR/cases.txt gets one line per recording:

  name file tuning onset damp strings

  tuning  the shipped tunings file's index (0 standard, 8 DADGAD, 9 bass)
  onset   s: the strum's first string
  damp    s: when the hand damps every string
  strings comma-separated, lowest string first: note:played|muted, and
          :REPLUCK_SECONDS for a string played again

NAME.truth beside each NAME.wav: header lines "# key=value ...", the first
for the recording, then one per string ("# string nNOTE state=... onset=...
cents=... level_db=... repluck=... steady=A,B ..."), then a line naming the
columns, then every 10 ms

  t_seconds nNOTE nNOTE_own nNOTE_steps ... (three per string, lowest first)

  nNOTE        the string's true fundamental at t, Hz; "none" before it is
               struck, from the damping on, and for a muted string
  nNOTE_own    the fundamental's own spectral peak at t (see below)
  nNOTE_steps  the string's own peak |amplitude| within 25 ms of t as this
               recording holds it (through the laptop's response for
               laptop), in 8-bit steps (1/127 of full scale)

Truth. A Karplus-Strong string's is exact: the angle of its loop's pole, the
same through a high-pass. A render's is measured on the string's own render,
alone and unfiltered, as reading_recordings measures its instruments:
a stiff-string fit (reading_recordings.harmonic_fit) over windows of 0.5 s
every 0.2 s from the string's onset, each value at its window's centre,
linear between them, the first before the first centre, the last after the
last; own_hz the same of the fit's first partial's own peak (the fit's f1
where that is too weak). A re-plucked string's truth is the first pluck's
until the re-pluck and the second's after it, each measured on its own.
steady=A,B: whether the truth holds over 0.8-2.0 s (A) and 3.0-5.0 s (B)
after the strum: f1 and own, together, spread no more than 0.3 cent there.

Deterministic: the same files every run.
"""

import math
import multiprocessing
import os
import sys
import zlib

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reading_recordings as rr  # noqa: E402
import selection_recordings as sr  # noqa: E402

RATE = rr.RATE
TUNINGS = {0: [40, 45, 50, 55, 59, 64], 8: [38, 45, 50, 55, 57, 62], 9: [28, 33, 38, 43]}

ONSET = 1.0            # s of room noise before the strum
RING = 5.5             # s from the strum to the damping
TAIL = 1.5             # s of room noise after the strings are damped
DAMP_TAU = 0.008       # s: the hand's damping, -60 dB in 55 ms
GAP = (0.008, 0.030)   # s between one string and the next
DETUNE = 30.0          # cents either side of the note
LEVEL_DB = 6.0         # a string's level either side of the others'
MUTE_RING = 0.015      # s a muted string sounds before the hand stops it
MUTE_TAU = 0.005       # s: then -60 dB within 50 ms
REPLUCK_AFTER = 2.0    # s after the strum
REPLUCK_MOVE = (10.0, 30.0)  # cents from the first pitch
REPLUCK_TAU = 0.005    # s: the first pluck dies as the second starts
WEAK_DB = 25.0         # the weak string's fundamental this far down
WEAK_ORDER = 6         # Butterworth high-pass: the second partial hardly touched
PEAK = 0.9             # the strum's peak, full scale: strummed hard, near the microphone
# Strings let ring sustain longer than one plucked alone (each feeds the
# others through the bridge): the reading's Karplus-Strong strings' T60s
# (6 to 12 s) doubled. Even so the high strings fall under two capture steps
# a few seconds after the strum; the judge reads the level columns.
KS_SUSTAIN = 2.0

TRUTH_STEP = 0.01
TRACK_WINDOW = 0.5
TRACK_HOP = 0.2
TRACK_FLOOR_DB = 80.0  # a partial this far under the string's peak is none
STEADY_SPANS = ((0.8, 2.0), (3.0, 5.0))  # s after the strum
STEADY_CENTS = 0.3

# (tuning, content, direction); the content's string (weak, re-plucked) is
# drawn from the strum's own random numbers.
PLAN = [
    (0, "all", "down"), (0, "all", "up"), (0, "muted", "down"), (0, "repluck", "down"),
    (0, "weak", "down"), (0, "all", "down"), (0, "muted", "up"), (0, "repluck", "up"),
    (0, "weak", "up"), (0, "repluck", "down"),
    (8, "all", "down"), (8, "muted", "up"),
    (9, "all", "down"), (9, "repluck", "up"),
]


def cents(hz, ref):
    return 1200.0 * math.log2(hz / ref)


def steady_truth(hz):
    return lambda t: (np.full(len(t), hz), np.full(len(t), hz))


# ---- Sources: a string alone, normalised to a peak of 1, and its truth ---------


class KarplusStrongSource:
    name = "karplus-strong"

    def close(self):
        pass

    def string(self, note, detune, seconds, seed, program=None, measure=True):
        """(the string from its onset, truth(t) -> (f1, own) with t from its
        onset or None when not measured, how the truth was found)."""
        t60, stiff = sr.ks_params(note)
        ks, y = rr.string_signal(note, detune, seconds, seed, t60=KS_SUSTAIN * t60, stiffness=stiff)
        y = signal.sosfilt(rr.DC_BLOCK, y)
        return y / np.max(np.abs(y)), steady_truth(ks.mode_hz(1)), "exact"


class SoundFontSource:
    def __init__(self, font):
        self.name = os.path.basename(font)
        self.fs = rr.FluidSynth(font, dynamic=True)

    def close(self):
        self.fs.close()

    def string(self, note, detune, seconds, seed, program=None, measure=True):
        bend = int(round(detune))
        y = self.fs.note(program, note, bend, 0.0, seconds, seconds + 0.1)
        self.fs.silence()
        x = signal.resample_poly(y, 1, rr.SYNTH_RATE // RATE)[: int(seconds * RATE)]
        x = x / np.max(np.abs(x))
        return x, Measured(x, rr.note_hz(note) * 2 ** (bend / 1200.0)) if measure else None, "measured"


class Measured:
    """A string's truth to be measured on x, its render alone from its
    onset: callable once measure_all has fitted it."""
    pending = []

    def __init__(self, x, guess_hz):
        self.x, self.guess_hz, self.at = x, guess_hz, None
        Measured.pending.append(self)

    def __call__(self, t):
        return self.at(t)

    @staticmethod
    def measure_all():
        """The fits take most of the time: two processes share them."""
        todo, Measured.pending = Measured.pending, []
        if not todo:
            return
        with multiprocessing.get_context("spawn").Pool(min(2, os.cpu_count() or 1)) as pool:
            tracks = pool.starmap(measured_track, [(m.x, m.guess_hz) for m in todo])
        for m, (centres, f1, own) in zip(todo, tracks):
            f1_at, _ = rr.following(centres, f1)
            own_at = f1_at if np.isnan(own).all() else rr.following(centres, own)[0]
            m.at = lambda t, a=f1_at, b=own_at: (a(t), b(t))
            m.x = None


def measured_track(x, guess_hz):
    """f1 and the fundamental's own peak of a string alone (x from its onset,
    at RATE), fitted over windows of TRACK_WINDOW s every TRACK_HOP s: (the
    windows' centres, f1, own peak; NaN where none)."""
    n = int(round(TRACK_WINDOW * RATE))
    floor = np.max(np.abs(x)) * 10 ** (-TRACK_FLOOR_DB / 20)
    centres = np.arange(TRACK_WINDOW / 2, len(x) / RATE - TRACK_WINDOW / 2 + 1e-9, TRACK_HOP)
    f1 = np.full(len(centres), math.nan)
    own = np.full(len(centres), math.nan)
    for i, c in enumerate(centres):
        first = int(round((c - TRACK_WINDOW / 2) * RATE))
        try:
            f1[i], _, peak, _, _ = rr.harmonic_fit(x[first: first + n], RATE, guess_hz, floor=floor)
        except RuntimeError:
            continue
        if peak is not None:
            own[i] = peak
    return centres, f1, own


# ---- A strum ----------------------------------------------------------------------


def envelope_after(length, at, tau):
    """1 until `at` s, then exp(-(t - at) / tau)."""
    t = np.arange(length) / RATE
    return np.exp(-np.clip(t - at, 0.0, None) / tau)


def weak_fundamental(y, hz):
    """y high-passed so that hz, its fundamental, is WEAK_DB down."""
    ratio = (10 ** (WEAK_DB / 10) - 1) ** (1.0 / (2 * WEAK_ORDER))
    sos = signal.butter(WEAK_ORDER, hz * ratio, btype="highpass", fs=RATE, output="sos")
    y = signal.sosfilt(sos, y)
    return y / np.max(np.abs(y))


class Strum:
    def __init__(self, name, tuning, content, direction, seed):
        self.name, self.tuning, self.content, self.direction = name, tuning, content, direction
        self.rng = np.random.default_rng(seed)
        self.notes = TUNINGS[tuning]
        self.damp = ONSET + RING
        self.seconds = self.damp + TAIL + 0.1
        self.strings = []  # dicts, lowest string first

    def build(self, source, program):
        rng = self.rng
        count = len(self.notes)
        order = list(range(count)) if self.direction == "down" else list(range(count))[::-1]
        onsets, at = [0.0] * count, ONSET
        for s in order:
            onsets[s] = at
            at += rng.uniform(*GAP)
        muted = {count - 2, count - 1} if self.content == "muted" else set()
        special = int(rng.integers(0, 2)) if self.content == "weak" else int(rng.integers(0, count))
        n = int(self.seconds * RATE)
        mix = np.zeros(n)
        for s, note in enumerate(self.notes):
            detune = rng.uniform(-DETUNE, DETUNE)
            level = 10 ** (rng.uniform(-LEVEL_DB, LEVEL_DB) / 20)
            seed = int(rng.integers(1 << 30))
            info = dict(note=note, state="muted" if s in muted else "played", onset=onsets[s], cents=detune,
                        level_db=20 * math.log10(level), repluck=None, weak=0)
            start = onsets[s]
            if s in muted:
                y, _, how = source.string(note, detune, 0.3, seed, program, measure=False)
                y = y * envelope_after(len(y), MUTE_RING, MUTE_TAU)
                info.update(truth=lambda t: None, how=how)
                info["alone"] = level * rr.placed(y, start, self.seconds)
            elif self.content == "repluck" and s == special:
                t_re = ONSET + REPLUCK_AFTER
                move = rng.uniform(*REPLUCK_MOVE)
                second = detune - math.copysign(move, detune)
                y1, truth1, how = source.string(note, detune, t_re - start + 0.1, seed, program)
                y1 = y1 * envelope_after(len(y1), t_re - start, REPLUCK_TAU)
                y2, truth2, _ = source.string(note, second, self.seconds - t_re, seed + 1, program)
                level2 = level * 10 ** (rng.uniform(-3.0, 3.0) / 20)
                info["alone"] = level * rr.placed(y1, start, self.seconds) + level2 * rr.placed(y2, t_re, self.seconds)
                info.update(repluck=t_re, cents2=second, how=how,
                            truth=lambda t, a=truth1, b=truth2, s0=start, t1=t_re: _joined(t, a, s0, b, t1))
            else:
                y, truth, how = source.string(note, detune, self.seconds - start, seed, program)
                if self.content == "weak" and s == special:
                    y = weak_fundamental(y, rr.note_hz(note) * 2 ** (detune / 1200))
                    info["weak"] = 1
                info["alone"] = level * rr.placed(y, start, self.seconds)
                info.update(how=how, truth=lambda t, a=truth, s0=start: a(t - s0))
            mix += info["alone"]
            self.strings.append(info)
        damping = envelope_after(n, self.damp, DAMP_TAU)
        scale = PEAK / np.max(np.abs(mix * damping))
        self.mix = scale * mix * damping
        for info in self.strings:
            info["alone"] *= scale * damping
        return self

    def truth_columns(self):
        """Every string's truth on the TRUTH_STEP grid: NaN where there is none."""
        self.times = np.arange(0.0, self.seconds + 1e-9, TRUTH_STEP)
        for info in self.strings:
            f1 = np.full(len(self.times), math.nan)
            own = np.full(len(self.times), math.nan)
            if info["state"] == "played":
                sounding = (self.times >= info["onset"] - 1e-9) & (self.times < self.damp - 1e-9)
                f1[sounding], own[sounding] = info["truth"](self.times[sounding])
            info["f1"], info["own"] = f1, own
            info["steady"] = [self.holds(info, a, b) for a, b in STEADY_SPANS]

    def holds(self, info, a, b):
        span = (self.times >= ONSET + a - 1e-9) & (self.times < ONSET + b - 1e-9)
        both = np.concatenate([info["f1"][span], info["own"][span]])
        if info["state"] != "played" or np.isnan(both).any():
            return 0
        c = 1200.0 * np.log2(both / both[0])
        return int(np.max(c) - np.min(c) <= STEADY_CENTS)

    def case_line(self, full):
        fields = []
        for info in self.strings:
            f = "%d:%s" % (info["note"], info["state"])
            if info["repluck"] is not None:
                f += ":%.3f" % info["repluck"]
            fields.append(f)
        return "%s %s.wav %d %.6f %.6f %s" % (full, full, self.tuning, ONSET, self.damp, ",".join(fields))

    def write_truth(self, path, source, program, variant):
        """variant: how the strings are heard, for their levels."""
        head = dict(tuning=self.tuning, onset="%.6f" % ONSET, damp="%.6f" % self.damp, content=self.content,
                    direction=self.direction, variant=variant, source=source.name,
                    program="-" if program is None else program, truth_window="%g" % TRACK_WINDOW,
                    truth_hop="%g" % TRACK_HOP)
        with open(path, "w") as f:
            f.write("# " + " ".join("%s=%s" % kv for kv in head.items()) + "\n")
            for info in self.strings:
                f.write("# string n%d state=%s onset=%.6f cents=%+.3f level_db=%+.2f repluck=%s cents2=%s "
                        "weak=%d steady=%s truth=%s\n"
                        % (info["note"], info["state"], info["onset"], info["cents"], info["level_db"],
                           "none" if info["repluck"] is None else "%.6f" % info["repluck"],
                           "%+.3f" % info["cents2"] if "cents2" in info else "none", info["weak"],
                           ",".join(str(v) for v in info["steady"]), info["how"]))
            f.write("# t_seconds " + " ".join("n%d n%d_own n%d_steps" % ((i["note"],) * 3) for i in self.strings)
                    + "\n")
            levels = [127.0 * rr._peak_steps(heard(info["alone"], variant), self.times) for info in self.strings]
            for k, t in enumerate(self.times):
                cols = []
                for info, level in zip(self.strings, levels):
                    for v in (info["f1"][k], info["own"][k]):
                        cols.append("none" if math.isnan(v) else "%.6f" % v)
                    cols.append("%.2f" % level[k])
                f.write("%.2f %s\n" % (t, " ".join(cols)))


def _joined(t, first, start1, second, start2):
    f1a, owna = first(t - start1)
    f1b, ownb = second(t - start2)
    later = t >= start2 - 1e-9
    return np.where(later, f1b, f1a), np.where(later, ownb, owna)


def heard(x, variant):
    return signal.sosfilt(rr.LAPTOP, x) if variant == "laptop" else x


def write_variants(strum, out, cases, source, program):
    for variant in ("clean", "laptop"):
        rng = np.random.default_rng(zlib.crc32((strum.name + variant).encode()))
        s = heard(strum.mix, variant) + rr.background(len(strum.mix), rng)
        full = "%s-%s" % (strum.name, variant)
        rr.write_wav(os.path.join(out, full + ".wav"), s)
        strum.write_truth(os.path.join(out, full + ".truth"), source, program, variant)
        cases.append(strum.case_line(full))


def group(cases, out, prefix, source, guitars, basses, seed):
    strums = []
    try:
        for k, (tuning, content, direction) in enumerate(PLAN):
            programs = basses if tuning == 9 else guitars
            program = None if programs is None else programs[k % len(programs)]
            name = "%s-%02d-%s-%s" % (prefix, k, content, direction)
            strums.append((Strum(name, tuning, content, direction, seed + k).build(source, program), program))
    finally:
        source.close()
    Measured.measure_all()
    for strum, program in strums:
        strum.truth_columns()
        write_variants(strum, out, cases, source, program)
        print("%s: tuning %d, %s" % (strum.name, strum.tuning, " ".join(
            "%d%s%+.1f%s" % (i["note"], "m" if i["state"] == "muted" else "w" if i["weak"] else "", i["cents"],
                             "" if i["repluck"] is None else ">%+.1f" % i["cents2"]) for i in strum.strings)),
            file=sys.stderr)


def strum_fr3(cases, out):
    if not os.path.exists(rr.FLUIDR3_FONT):
        print("strum-fr3: no %s, skipped" % rr.FLUIDR3_FONT, file=sys.stderr)
        return
    group(cases, out, "strum-fr3", SoundFontSource(rr.FLUIDR3_FONT), (24, 25, 26, 27), (33, 34), 3300)


GROUPS = {
    "strum-ks": lambda c, o: group(c, o, "strum-ks", KarplusStrongSource(), None, None, 3100),
    "strum-ms": lambda c, o: group(c, o, "strum-ms", SoundFontSource(rr.MUSESCORE_FONT), (24, 25, 26, 27),
                                   (33, 34), 3200),
    "strum-fr3": strum_fr3,
}


def main(argv):
    return sr.render_groups(argv, GROUPS, "strum_recordings.py")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
