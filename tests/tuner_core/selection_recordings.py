#!/usr/bin/python3
"""Renders the recordings the tuner's automatic string and chromatic note are
judged on, as the tuner captures sound (11025 Hz, 8-bit mono WAV).

    selection_recordings.py OUT_DIR [GROUP...]

Groups (all when none is named):
  auto-ks     sequences of single Karplus-Strong plucks of every string of a
              tuning, in random order (each string twice), 3 s apart, each
              pluck up to 35 cents off its string, plus one pluck of a note
              two or more semitones from every string; every string of the
              tuning rings on, 20 to 30 dB under a pluck when it swells
              (see ringing), and the string plucked before keeps ringing
              under the next
  auto-ms     the same plucked on MuseScore General (Lite) guitars and basses
              (the ringing strings additive)
  auto-fr3    the same from FluidR3 (other programs and bends); none without it
  chroma-ks   single Karplus-Strong notes C2 to C6 (additive strings above
              G4) in random order, 2 s apart, up to 35 cents off the note
  chroma-ms   the same on MuseScore General guitars (E2 up) and a bass (below)

Each group clean and through a laptop microphone's response (second-order
high-pass at 150 Hz; the name's last word). OUT_DIR/cases.txt gets a line per
recording:

  name file mode tuning events

  mode    auto | cromatico
  tuning  the tunings file's index (auto); "-" (chromatic)
  events  onset_seconds:expected, comma-separated: the MIDI note of the string
          plucked (auto) or of the note played (chromatic); "none" for a pluck
          that must select nothing (the selection stays as it was)

Deterministic: the same files every run.
"""

import math
import os
import sys
import zlib

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reading_recordings as rr  # noqa: E402

RATE = rr.RATE

# Tunings of the shipped file: index, MIDI notes (string 0 first).
TUNINGS = [
    (0, [40, 45, 50, 55, 59, 64]),   # guitar, standard
    (6, [38, 45, 50, 54, 57, 62]),   # guitar, open D: three D strings an octave apart
    (8, [38, 45, 50, 55, 57, 62]),   # guitar, DADGAD
    (9, [28, 33, 38, 43]),           # bass
    (11, [23, 28, 33, 38, 43]),      # 5-string bass, low B0 at 31 Hz
    (12, [67, 60, 64, 69]),          # ukulele, re-entrant G4
    (16, [67, 50, 55, 59, 62]),      # 5-string banjo, G4 drone
]
PLUCK_GAP = 3.0
FIRST_PLUCK = 1.0
DETUNE = 35.0          # cents either side a pluck may be off its string
RING_DB = (20.0, 30.0)  # the other strings ringing on, under a pluck
PLUCK_LEVEL = 0.5      # peak of a pluck, full scale

GUITAR_PROGRAMS = (24, 25, 27)
BASS_PROGRAMS = (33, 34)
FR3_GUITAR_PROGRAMS = (25, 26)
FR3_BASS_PROGRAMS = (33,)

CHROMA_NOTES = list(range(36, 85))   # C2 .. C6
KS_HIGHEST = 67
CHROMA_GAP = 2.0
CHROMA_PER_RECORDING = 13


def ks_params(note):
    """T60 and dispersion of a Karplus-Strong string at `note`, as the
    reading's recordings have them (lower strings ring longer and stiffer)."""
    notes = [p[0] for p in rr.PLUCKS]
    t60 = float(np.interp(note, notes, [p[2] for p in rr.PLUCKS]))
    stiff = float(np.interp(note, notes, [p[3] for p in rr.PLUCKS]))
    return t60, stiff


def ks_pluck(note, cents, seconds, seed):
    """A plucked string: Karplus-Strong up to G4; above it the loop is too
    short to ring true, so an additive stiff string, T60 4 s."""
    if note > KS_HIGHEST:
        hz = rr.note_hz(note) * 2 ** (cents / 1200.0)
        return rr.stiff_string(np.full(int(seconds * RATE), hz), seed=seed, t60=4.0)
    t60, stiff = ks_params(note)
    _, y = rr.string_signal(note, cents, seconds, seed, t60=t60, stiffness=stiff)
    return signal.sosfilt(rr.DC_BLOCK, y)


class SampledPlucks:
    """Notes from a sound font: each rendered alone, normalised, at RATE."""

    def __init__(self, font):
        self.fs = rr.FluidSynth(font, dynamic=True)

    def close(self):
        self.fs.close()

    def note(self, program, note, cents, seconds):
        y = self.fs.note(program, note, int(round(cents)), 0.0, seconds, seconds + 0.5)
        self.fs.silence()
        x = signal.resample_poly(y, 1, rr.SYNTH_RATE // RATE)
        return x / max(np.max(np.abs(x)), 1e-9)


def ringing(notes, seconds, rng):
    """Every string ringing on, 20 to 30 dB under a pluck and a few cents off
    its note, fading (T60 20 s) and brought back by a slow swell (no attack,
    so no onset) every few seconds, halfway between plucks: strings touched
    or set ringing by the others, as on a guitar played for a while."""
    n = int(seconds * RATE)
    x = np.zeros(n)
    t = np.arange(n) / RATE
    for i, note in enumerate(notes):
        hz = rr.note_hz(note) * 2 ** (rng.uniform(-8, 8) / 1200.0)
        y = rr.stiff_string(np.full(n, hz), seed=int(rng.integers(1 << 30)), t60=1e6)
        y /= np.max(np.abs(y))
        level = np.zeros(n)
        swells = np.arange(-i * PLUCK_GAP + FIRST_PLUCK - 1.5, seconds, len(notes) * PLUCK_GAP / 2)
        for at in swells:
            amp = PLUCK_LEVEL * 10 ** (-rng.uniform(*RING_DB) / 20)
            after = t - at
            shape = np.where(after < 0, 0.0, np.minimum(after / 0.4, 1.0) * 10 ** (-3.0 * after / 20.0))
            level = np.maximum(level, amp * shape)
        x += level * y
    return x


def foreign_note(notes):
    """A note two or more semitones from every string, within their range."""
    best = None
    for note in range(min(notes) + 2, max(notes) - 1):
        d = min(abs(note - s) for s in notes)
        if d >= 2 and (best is None or d > best[0]):
            best = (d, note)
    return None if best is None else best[1]


def pluck_order(notes, rng):
    order = list(rng.permutation(notes)) + list(rng.permutation(notes))
    foreign = foreign_note(notes)
    if foreign is not None:
        order.insert(int(rng.integers(2, len(order))), -foreign)  # negative: must select nothing
    return order


def write_variants(cases, out, name, x, mode, tuning, events):
    for variant in ("clean", "laptop"):
        rng = np.random.default_rng(zlib.crc32((name + variant).encode()))
        s = signal.sosfilt(rr.LAPTOP, x) if variant == "laptop" else x
        s = s + rr.background(len(s), rng)
        full = "%s-%s" % (name, variant)
        rr.write_wav(os.path.join(out, full + ".wav"), s)
        ev = ",".join("%.3f:%s" % (t, "none" if e is None else str(e)) for t, e in events)
        cases.append("%s %s.wav %s %s %s" % (full, full, mode, tuning, ev))


def auto_sequence(cases, out, name, index, notes, render, seed):
    """One sequence: `render(note, cents, seconds, rng)` gives a pluck
    normalised to a peak of 1."""
    rng = np.random.default_rng(seed)
    order = pluck_order(notes, rng)
    seconds = FIRST_PLUCK + PLUCK_GAP * len(order) + 1.0
    x = ringing(notes, seconds, rng)
    events = []
    for i, signed in enumerate(order):
        note = abs(int(signed))
        at = FIRST_PLUCK + PLUCK_GAP * i
        cents = rng.uniform(-DETUNE, DETUNE)
        # Rings on under the next pluck.
        y = render(note, cents, PLUCK_GAP + 1.5, rng)
        start = int(at * RATE)
        end = min(len(x), start + len(y))
        x[start:end] += PLUCK_LEVEL * rng.uniform(0.6, 1.0) * y[: end - start]
        events.append((at, None if signed < 0 else note))
    x *= 0.9 / max(0.9, np.max(np.abs(x)))
    write_variants(cases, out, name, x, "auto", index, events)


def auto_ks(cases, out):
    for k, (index, notes) in enumerate(TUNINGS):
        def render(note, cents, seconds, rng):
            y = ks_pluck(note, cents, seconds, int(rng.integers(1 << 30)))
            return y / np.max(np.abs(y))
        auto_sequence(cases, out, "auto-ks-%d" % index, index, notes, render, 1000 + k)


def auto_sampled(cases, out, prefix, font, guitars, basses, seed):
    if not os.path.exists(font):
        print("%s: no %s, skipped" % (prefix, font), file=sys.stderr)
        return
    plucks = SampledPlucks(font)
    try:
        for k, (index, notes) in enumerate(TUNINGS):
            bass = max(notes) < 50
            programs = basses if bass else guitars
            program = programs[k % len(programs)]

            def render(note, cents, seconds, rng, program=program):
                return plucks.note(program, note, cents, seconds)
            auto_sequence(cases, out, "%s-%d-p%d" % (prefix, index, program), index, notes, render, seed + k)
    finally:
        plucks.close()


def chroma(cases, out, prefix, render, seed):
    rng = np.random.default_rng(seed)
    notes = list(rng.permutation(CHROMA_NOTES))
    for r in range(0, len(notes), CHROMA_PER_RECORDING):
        part = notes[r: r + CHROMA_PER_RECORDING]
        seconds = FIRST_PLUCK + CHROMA_GAP * len(part) + 1.0
        x = np.zeros(int(seconds * RATE))
        events = []
        for i, note in enumerate(part):
            at = FIRST_PLUCK + CHROMA_GAP * i
            y = render(int(note), rng.uniform(-DETUNE, DETUNE), CHROMA_GAP + 1.0, rng)
            start = int(at * RATE)
            end = min(len(x), start + len(y))
            x[start:end] += PLUCK_LEVEL * rng.uniform(0.6, 1.0) * y[: end - start]
            events.append((at, int(note)))
        x *= 0.9 / max(0.9, np.max(np.abs(x)))
        write_variants(cases, out, "%s-%d" % (prefix, r // CHROMA_PER_RECORDING), x, "cromatico", "-", events)


def chroma_ks(cases, out):
    def render(note, cents, seconds, rng):
        y = ks_pluck(note, cents, seconds, int(rng.integers(1 << 30)))
        return y / np.max(np.abs(y))
    chroma(cases, out, "chroma-ks", render, 2000)


def chroma_ms(cases, out):
    plucks = SampledPlucks(rr.MUSESCORE_FONT)
    try:
        def render(note, cents, seconds, rng):
            return plucks.note(25 if note >= 40 else 33, note, cents, seconds)
        chroma(cases, out, "chroma-ms", render, 2100)
    finally:
        plucks.close()


GROUPS = {
    "auto-ks": auto_ks,
    "auto-ms": lambda c, o: auto_sampled(c, o, "auto-ms", rr.MUSESCORE_FONT, GUITAR_PROGRAMS, BASS_PROGRAMS, 1100),
    "auto-fr3": lambda c, o: auto_sampled(c, o, "auto-fr3", rr.FLUIDR3_FONT, FR3_GUITAR_PROGRAMS,
                                          FR3_BASS_PROGRAMS, 1200),
    "chroma-ks": chroma_ks,
    "chroma-ms": chroma_ms,
}


def render_groups(argv, groups, script):
    """The command line of a script whose groups are rendered as
    group(cases, out_dir): argv = [script, OUT_DIR, GROUP...]; writes
    OUT_DIR/cases.txt. The exit status."""
    if len(argv) < 2 or any(g not in groups for g in argv[2:]):
        print("usage: %s OUT_DIR [%s...]" % (script, "|".join(groups)), file=sys.stderr)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    cases = []
    for g in argv[2:] or groups:
        groups[g](cases, out)
    with open(os.path.join(out, "cases.txt"), "w") as f:
        f.write("\n".join(cases) + "\n")
    return 0


def main(argv):
    return render_groups(argv, GROUPS, "selection_recordings.py")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
