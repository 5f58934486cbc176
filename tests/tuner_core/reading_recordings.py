#!/usr/bin/python3
"""Renders the recordings the precise reading is judged on, as the tuner
captures sound (11025 Hz, 8-bit mono WAV), with what each one truly holds.

    reading_recordings.py OUT_DIR [GROUP...]

Groups (all when none is named):
  plucks  Karplus-Strong strings, E1 to G4, with inharmonicity; the true
          fundamental is the angle of the loop's pole, found exactly
  synth   FluidSynth renders of a guitar and a bass program with pitch bends;
          the truth is the fundamental measured on the render itself
  quiet   silence, white noise, mains hum alone, a string far from the target
  hum     weak strings under 60 Hz hum
  edge    a steady tone exactly between two of the analyser's bins
  pitch   the six guitar strings plucked in tune at A4 = 442 and 432 Hz, a
          steady piano-like A4 at 443 Hz and C4 at A4 = 441.5 Hz, silence
          and noise: for tracking at a concert pitch and for taking the
          pitch from an instrument

OUT_DIR/cases.txt gets one line per case:

  name file note kind segments

  note      MIDI note of the string the tuner listens for
  kind      exact     truth known by construction
            measured  truth measured on the render
            weak      a weak string: correct whenever the tuner reads it
            none      nothing to read
  segments  onset_seconds:truth_hz, comma-separated, one per pluck; "-" for none

The pitch group adds a sixth field: the concert pitch (A4, Hz) to track at,
or, for kind "listen" (note 0), the concert pitch the listening must find,
"none" when it must find none.

Deterministic: the same files every run.
"""

import ctypes
import math
import os
import sys

import numpy as np
from scipy import optimize, signal
from scipy.io import wavfile

RATE = 11025
SYNTH_RATE = 44100
SOUND_FONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"


def note_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def cents(hz, ref):
    return 1200.0 * math.log2(hz / ref)


def write_wav(path, x):
    """x in full-scale units (-1..1); 8-bit unsigned, 128 = silence."""
    u8 = np.clip(np.round(128.0 + 127.0 * np.asarray(x)), 0, 255).astype(np.uint8)
    wavfile.write(path, RATE, u8)


# ---- Karplus-Strong -----------------------------------------------------------
#
# Loop: y[n] = x[n] + G(z) y[n - N], with G = g * loss * dispersion * fraction:
#   loss        (1 - s) + s z^-1          brightness
#   dispersion  first-order allpasses with a negative coefficient: the delay
#               falls with frequency, so upper partials run sharp (a stiff string)
#   fraction    first-order Thiran allpass tuning the loop to the wanted pitch
# Every mode is a damped sinusoid at the angle of a pole of 1 / (1 - z^-N G).


def poly_mul(*polys):
    out = np.array([1.0])
    for p in polys:
        out = np.convolve(out, p)
    return out


def phase_delay(b, a, w):
    """Phase delay (samples) at w rad/sample of b(z^-1) / a(z^-1)."""
    _, h = signal.freqz(b, a, worN=[w])
    return -np.angle(h[0]) / w


class KarplusStrong:
    def __init__(self, hz, t60, brightness=0.25, stages=3, stiffness=-0.35):
        self.w0 = 2 * math.pi * hz / RATE
        loss = np.array([1.0 - brightness, brightness])
        disp_b = poly_mul(*([np.array([stiffness, 1.0])] * stages))
        disp_a = poly_mul(*([np.array([1.0, stiffness])] * stages))
        delay = RATE / hz - phase_delay(loss, [1.0], self.w0) - phase_delay(disp_b, disp_a, self.w0)
        self.n = int(math.floor(delay - 0.5))
        frac = delay - self.n
        # The Thiran coefficient gives its delay exactly only at DC: correct it
        # at the fundamental until the loop is as long as one period there.
        d = frac
        for _ in range(20):
            a = (1.0 - d) / (1.0 + d)
            d += frac - phase_delay([a, 1.0], [1.0, a], self.w0)
        a = (1.0 - d) / (1.0 + d)
        # The loop gain that makes the fundamental fall 60 dB in t60 seconds.
        per_period = 10.0 ** (-3.0 / (t60 * hz))
        loss_gain = abs((1.0 - brightness) + brightness * np.exp(-1j * self.w0))
        g = per_period / loss_gain
        self.b_loop = g * poly_mul(loss, disp_b, [a, 1.0])   # G numerator
        self.a_loop = poly_mul(disp_a, [1.0, a])              # G denominator
        den = np.zeros(self.n + len(self.b_loop))
        den[: len(self.a_loop)] += self.a_loop
        den[self.n:] -= self.b_loop
        self.den = den

    def mode_hz(self, partial=1):
        """Frequency of the mode nearest the partial-th harmonic: Newton on the
        characteristic polynomial in w = z^-1 (the pole is 1 / w)."""
        p = self.den[::-1]  # numpy.polyval wants the highest power first
        dp = np.polyder(p)
        w = np.exp(-1j * self.w0 * partial)
        for _ in range(100):
            step = np.polyval(p, w) / np.polyval(dp, w)
            w -= step
            if abs(step) < 1e-15:
                break
        return -np.angle(w) * RATE / (2 * math.pi)

    def pluck(self, seconds, seed, position=0.2):
        """A plucked string: the delay line starts as a triangle (plucked at
        `position` of its length) with a little noise, then the loop rings."""
        rng = np.random.default_rng(seed)
        k = np.arange(self.n)
        peak = position * self.n
        shape = np.where(k < peak, k / peak, (self.n - k) / (self.n - peak))
        shape = shape - shape.mean() + 0.1 * rng.standard_normal(self.n)
        x = np.zeros(int(seconds * RATE))
        x[: self.n] = shape
        y = signal.lfilter(self.a_loop, self.den, x)
        return y / np.max(np.abs(y))


def string_signal(note, detune_cents, seconds, seed, t60=3.0, stiffness=-0.35):
    ks = KarplusStrong(note_hz(note) * 2 ** (detune_cents / 1200.0), t60, stiffness=stiffness)
    return ks, ks.pluck(seconds, seed)


def placed(y, at, seconds):
    """y starting `at` seconds into `seconds` of silence, cut at the end."""
    x = np.zeros(int(seconds * RATE))
    start = int(at * RATE)
    n = min(len(y), len(x) - start)
    x[start: start + n] = y[:n]
    return x


def background(length, rng, lsb=0.4):
    """Room and converter noise, in 8-bit steps (one step is 1/127 of full scale)."""
    return lsb / 127.0 * rng.standard_normal(length)


# ---- Measuring a render -------------------------------------------------------


def measured_fundamental(x, rate, guess_hz):
    """Frequency of the largest magnitude of x's Hann-windowed spectrum within
    +-100 cents of guess_hz, found to 1e-7 Hz."""
    x = np.asarray(x, dtype=float)
    w = np.hanning(len(x))
    y = (x - np.sum(w * x) / np.sum(w)) * w
    n = np.arange(len(y)) - (len(y) - 1) / 2.0

    def power(hz):
        return -abs(np.sum(y * np.exp(-2j * math.pi * hz / rate * n))) ** 2

    # The strongest bin of an 8-times zero-padded transform, then the exact
    # spectrum around it.
    size = 8 * len(y)
    spectrum = np.abs(np.fft.rfft(y, size))
    step = rate / size
    lo = int(math.ceil(guess_hz * 2 ** (-100 / 1200) / step))
    hi = int(math.floor(guess_hz * 2 ** (100 / 1200) / step))
    best = (lo + np.argmax(spectrum[lo: hi + 1])) * step
    res = optimize.minimize_scalar(power, bounds=(best - step, best + step), method="bounded",
                                   options={"xatol": 1e-7})
    return res.x


# ---- FluidSynth ---------------------------------------------------------------


class FluidSynth:
    """libfluidsynth through ctypes: render offline, no audio device."""

    def __init__(self):
        lib = ctypes.CDLL("libfluidsynth.so.3")
        lib.new_fluid_settings.restype = ctypes.c_void_p
        lib.new_fluid_synth.restype = ctypes.c_void_p
        lib.new_fluid_synth.argtypes = [ctypes.c_void_p]
        lib.fluid_settings_setnum.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_double]
        lib.fluid_settings_setint.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.fluid_synth_sfload.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        for name in ("fluid_synth_program_select",):
            getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int]
        lib.fluid_synth_pitch_bend.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        lib.fluid_synth_noteon.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int]
        lib.fluid_synth_noteoff.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        lib.fluid_synth_write_float.argtypes = [ctypes.c_void_p, ctypes.c_int,
                                                ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        lib.delete_fluid_synth.argtypes = [ctypes.c_void_p]
        lib.delete_fluid_settings.argtypes = [ctypes.c_void_p]
        self.lib = lib
        self.settings = lib.new_fluid_settings()
        lib.fluid_settings_setnum(self.settings, b"synth.sample-rate", float(SYNTH_RATE))
        # Chorus would wobble the pitch; reverb would blur the note's end.
        lib.fluid_settings_setint(self.settings, b"synth.chorus.active", 0)
        lib.fluid_settings_setint(self.settings, b"synth.reverb.active", 0)
        self.synth = lib.new_fluid_synth(self.settings)
        self.font = lib.fluid_synth_sfload(self.synth, SOUND_FONT.encode(), 1)
        if self.font < 0:
            raise RuntimeError("cannot load " + SOUND_FONT)

    def close(self):
        self.lib.delete_fluid_synth(self.synth)
        self.lib.delete_fluid_settings(self.settings)

    def _write(self, frames):
        left = np.zeros(frames, dtype=np.float32)
        right = np.zeros(frames, dtype=np.float32)
        if frames:
            self.lib.fluid_synth_write_float(self.synth, frames, left.ctypes.data, 0, 1,
                                             right.ctypes.data, 0, 1)
        return (left + right) / 2.0

    def note(self, program, note, bend_cents, start, length, total):
        """One note on channel 0, bent by bend_cents (the default bend range
        is two semitones); mono, at SYNTH_RATE."""
        lib = self.lib
        lib.fluid_synth_program_select(self.synth, 0, self.font, 0, program)
        lib.fluid_synth_pitch_bend(self.synth, 0, int(round(8192 + bend_cents / 200.0 * 8192)))
        out = [self._write(int(start * SYNTH_RATE))]
        lib.fluid_synth_noteon(self.synth, 0, note, 100)
        out.append(self._write(int(length * SYNTH_RATE)))
        lib.fluid_synth_noteoff(self.synth, 0, note)
        out.append(self._write(int((total - start - length) * SYNTH_RATE)))
        return np.concatenate(out)


# ---- The cases ----------------------------------------------------------------


class Cases:
    def __init__(self, out):
        self.out = out
        self.lines = []

    def add(self, name, x, note, kind, segments, pitch=None):
        write_wav(os.path.join(self.out, name + ".wav"), x)
        seg = ",".join("%.6f:%.9f" % s for s in segments) if segments else "-"
        self.lines.append("%s %s.wav %d %s %s" % (name, name, note, kind, seg)
                          + ("" if pitch is None else " " + pitch))

    def note_only(self, name, note, kind, segments, pitch=None, suffix=None):
        """Another listening of a recording already written."""
        self.lines.append("%s %s.wav %d %s %s" % (name + "-" + (suffix or str(note)), name, note, kind,
                                                  ",".join("%.6f:%.9f" % s for s in segments) or "-")
                          + ("" if pitch is None else " " + pitch))


PLUCKS = [
    # note, cents off the note, T60 seconds, dispersion coefficient
    (28, -8.3, 12.0, -0.75),   # E1
    (33, +5.1, 11.0, -0.70),   # A1
    (40, -2.7, 10.0, -0.45),   # E2
    (45, +11.4, 9.0, -0.40),   # A2
    (50, -0.6, 8.0, -0.35),    # D3
    (55, +3.3, 7.0, -0.30),    # G3
    (59, -17.9, 6.5, -0.25),   # B3
    (64, +0.4, 6.0, -0.20),    # E4
    (67, -4.6, 5.0, -0.15),    # G4
]
PLUCK_AT = 0.3
PLUCK_SECONDS = 3.0


def plucks(cases):
    rng = np.random.default_rng(13)
    for i, (note, detune, t60, stiff) in enumerate(PLUCKS):
        ks, y = string_signal(note, detune, PLUCK_SECONDS - PLUCK_AT, seed=100 + i, t60=t60, stiffness=stiff)
        x = placed(0.5 * y, PLUCK_AT, PLUCK_SECONDS)
        x += background(len(x), rng)
        f1 = ks.mode_hz(1)
        cases.add("pluck-%d" % note, x, note, "exact", [(PLUCK_AT, f1)])
        inharm = ks.mode_hz(4) / (4 * f1)
        print("pluck %d: %.6f Hz (%+.3f c off the note, 4th partial %+.2f c sharp)"
              % (note, f1, cents(f1, note_hz(note)), cents(inharm, 1.0)), file=sys.stderr)
    # Pluck, turn the peg, pluck again: the reading must follow the new pluck.
    second = 2.4
    ks1, y1 = string_signal(40, -6.0, second, seed=300, t60=10.0, stiffness=-0.45)
    ks2, y2 = string_signal(40, +2.0, 4.8, seed=301, t60=10.0, stiffness=-0.45)
    x = placed(0.5 * y1, PLUCK_AT, PLUCK_AT + second)
    x = np.concatenate([x, placed(0.5 * y2, 0.0, 4.8 - PLUCK_AT - second)])
    x += background(len(x), rng)
    cases.add("repluck-40", x, 40, "exact", [(PLUCK_AT, ks1.mode_hz(1)), (PLUCK_AT + second, ks2.mode_hz(1))])


SYNTH = [
    # program, note, bend in cents
    (25, 40, +7),    # steel guitar, E2
    (25, 45, -12),   # A2
    (25, 55, +30),   # G3
    (25, 64, -7),    # E4
    (33, 28, -30),   # finger bass, E1
    (33, 33, +12),   # A1
    (33, 38, 0),     # D2
]
SYNTH_AT = 0.3
SYNTH_SECONDS = 3.4


def synth(cases):
    fs = FluidSynth()
    rng = np.random.default_rng(17)
    try:
        for program, note, bend in SYNTH:
            y = fs.note(program, note, bend, SYNTH_AT, SYNTH_SECONDS - SYNTH_AT - 0.05, SYNTH_SECONDS)
            # The truth: the render itself from half a second into the note,
            # before rate conversion and 8-bit rounding.
            settled = y[int((SYNTH_AT + 0.5) * SYNTH_RATE): int((SYNTH_SECONDS - 0.05) * SYNTH_RATE)]
            nominal = note_hz(note) * 2 ** (bend / 1200.0)
            truth = measured_fundamental(settled, SYNTH_RATE, nominal)
            x = signal.resample_poly(y, 1, SYNTH_RATE // RATE)
            x = 0.6 * x / np.max(np.abs(x))
            x += background(len(x), rng)
            name = "synth-%d-%d%+d" % (program, note, bend)
            cases.add(name, x, note, "measured", [(SYNTH_AT, truth)])
            print("synth %s: %.6f Hz, %+.3f c from the bent note" % (name, truth, cents(truth, nominal)),
                  file=sys.stderr)
    finally:
        fs.close()


def hum_signal(seconds, mains, lsb):
    t = np.arange(int(seconds * RATE)) / RATE
    phase = 0.7
    return lsb / 127.0 * (np.sin(2 * math.pi * mains * t + phase)
                          + 0.4 * np.sin(2 * math.pi * 2 * mains * t + 2.1)
                          + 0.2 * np.sin(2 * math.pi * 3 * mains * t + 0.3))


def quiet(cases):
    rng = np.random.default_rng(19)
    seconds = 3.0
    cases.add("silence", np.zeros(int(seconds * RATE)), 40, "none", [])
    for note in (28, 55, 67):
        cases.note_only("silence", note, "none", [])
    cases.add("noise", 0.25 * rng.standard_normal(int(seconds * RATE)), 40, "none", [])
    for note in (28, 55, 67):
        cases.note_only("noise", note, "none", [])
    # A steady mains line in the string's band and nothing else: B1 and A#1
    # around 60 Hz, A#2 around 120 Hz, G1 and G#2 around 50 and 100 Hz.
    x = hum_signal(seconds, 60.0, 20.0) + background(int(seconds * RATE), rng)
    cases.add("hum60", x, 35, "none", [])
    for note in (34, 46):
        cases.note_only("hum60", note, "none", [])
    x = hum_signal(seconds, 50.0, 20.0) + background(int(seconds * RATE), rng)
    cases.add("hum50", x, 31, "none", [])
    cases.note_only("hum50", 44, "none", [])
    # An A2 string while the tuner listens for E2 or C#3: too far from either.
    _, y = string_signal(45, 0.0, seconds - PLUCK_AT, seed=400)
    x = placed(0.5 * y, PLUCK_AT, seconds) + background(int(seconds * RATE), rng)
    cases.add("far", x, 40, "none", [])
    cases.note_only("far", 49, "none", [])


def hum(cases):
    rng = np.random.default_rng(23)
    seconds = 3.0
    # A weak A2 (8 steps at the pluck) under 60 Hz hum twice as strong, and a
    # weak A#2 whose band holds the hum's 120 Hz line.
    for name, note, detune in (("weak-45", 45, -4.0), ("weak-46", 46, -5.5)):
        ks, y = string_signal(note, detune, seconds - PLUCK_AT, seed=500 + note, t60=8.0)
        x = placed(8.0 / 127.0 * y, PLUCK_AT, seconds)
        x += hum_signal(seconds, 60.0, 16.0) + background(len(x), rng)
        cases.add(name, x, note, "weak", [(PLUCK_AT, ks.mode_hz(1))])


def edge(cases):
    rng = np.random.default_rng(29)
    seconds = 3.0
    bin_hz = RATE / 16384.0
    hz = (round(110.0 / bin_hz - 0.5) + 0.5) * bin_hz
    t = np.arange(int(seconds * RATE)) / RATE
    x = 0.4 * np.sin(2 * math.pi * hz * t) + background(len(t), rng)
    cases.add("edge-45", x, 45, "exact", [(0.0, hz)])


GUITAR = [40, 45, 50, 55, 59, 64]
PITCH_PLUCK_SECONDS = PLUCK_SECONDS


def piano_like(hz, seconds, at, rng, partials=8, inharmonicity=3e-4):
    """A struck string held by the pedal: partials k at k hz sqrt((1 + B k^2)
    / (1 + B)) (the fundamental exactly hz), amplitudes 1/k, the higher ones
    dying faster; starts `at` seconds in."""
    t = np.arange(int((seconds - at) * RATE)) / RATE
    y = np.zeros(len(t))
    for k in range(1, partials + 1):
        fk = k * hz * math.sqrt((1 + inharmonicity * k * k) / (1 + inharmonicity))
        if fk >= RATE / 2:
            break
        y += np.exp(-t * (0.3 + 0.4 * k)) / k * np.sin(2 * math.pi * fk * t + rng.uniform(0, 2 * math.pi))
    y = placed(0.5 * y / np.max(np.abs(y)), at, seconds)
    return y + background(len(y), rng)


def pitch(cases):
    rng = np.random.default_rng(31)
    for a4 in (442.0, 432.0):
        detune = 1200.0 * math.log2(a4 / 440.0)
        for i, note in enumerate(GUITAR):
            # The same strings as the plucks group's, only tuned to a4.
            t60, stiff = next((t, d) for n, _, t, d in PLUCKS if n == note)
            ks, y = string_signal(note, detune, PITCH_PLUCK_SECONDS - PLUCK_AT, seed=600 + i + int(a4),
                                  t60=t60, stiffness=stiff)
            x = placed(0.5 * y, PLUCK_AT, PITCH_PLUCK_SECONDS) + background(int(PITCH_PLUCK_SECONDS * RATE), rng)
            name = "pitch%d-%d" % (a4, note)
            cases.add(name, x, note, "exact", [(PLUCK_AT, ks.mode_hz(1))], "%.1f" % a4)
            if a4 == 442.0 and note == 40:
                # The same pluck heard by a tuner still at 440.
                cases.note_only(name, note, "exact", [(PLUCK_AT, ks.mode_hz(1))], "440.0", suffix="at440")
    seconds = 3.5
    cases.add("piano-a4-443", piano_like(443.0, seconds, 0.2, rng), 0, "listen", [], "443.0")
    c4 = 441.5 * 2 ** (-9 / 12.0)
    cases.add("piano-c4-441.5", piano_like(c4, seconds, 0.2, rng), 0, "listen", [], "441.5")
    cases.add("pitch-silence", np.zeros(int(seconds * RATE)), 0, "listen", [], "none")
    cases.add("pitch-noise", 0.25 * rng.standard_normal(int(seconds * RATE)), 0, "listen", [], "none")


GROUPS = {"plucks": plucks, "synth": synth, "quiet": quiet, "hum": hum, "edge": edge, "pitch": pitch}


def main(argv):
    if len(argv) < 2 or any(g not in GROUPS for g in argv[2:]):
        print("usage: reading_recordings.py OUT_DIR [%s...]" % "|".join(GROUPS), file=sys.stderr)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    cases = Cases(out)
    for g in argv[2:] or GROUPS:
        GROUPS[g](cases)
    with open(os.path.join(out, "cases.txt"), "w") as f:
        f.write("\n".join(cases.lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
