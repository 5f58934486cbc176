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
  strings             the plucks' strings, 5 s each, in every variant below
  instrument          MuseScore General (Lite) guitars (programs 24-27, the six
                      strings) and basses (33-34, E1 A1 D2 G2), bent by whole
                      cents, 5 s notes, in every variant below
  instrument-fluidr3  the same from FluidR3 (other bends); none without it
  glide               stiff strings (additive) whose pitch moves at 20 to 50
                      cents a second as a peg turns, E1 to G3, one through a
                      laptop's microphone too

Variants (the case name's last word): clean; laptop (a laptop microphone's
second-order high-pass at 150 Hz); laptopnoise (laptop, then white noise 30 dB
below the string's RMS over its first second); quiet (the string 18 dB
quieter before the 8-bit rounding). All at 11025 Hz on the float signal, then
room noise and 8 bits as every recording here.

OUT_DIR/cases.txt gets one line per case:

  name file note kind segments

  note      MIDI note of the string the tuner listens for
  kind      exact     truth known by construction
            measured  truth measured on the render
            weak      a weak string: correct whenever the tuner reads it
            none      nothing to read
            glide     truth moving with time: see NAME.truth
  segments  onset_seconds:truth_hz, comma-separated, one per pluck; "-" for none
            (renders: the pitch the note settles to; NAME.truth follows it)

The pitch group adds a sixth field: the concert pitch (A4, Hz) to track at,
or, for kind "listen" (note 0), the concert pitch the listening must find,
"none" when it must find none.

The strings, instrument and glide groups also write NAME.truth beside each
NAME.wav: a header line "# key=value ..." (note, onset, kind, variant,
holds_pitch, source, and for renders how their truth was measured), a line
naming the columns, then every 10 ms

  t_seconds truth_hz level_steps recording_steps own_hz

  truth_hz         the true fundamental at t; "none" before the onset
  level_steps      the string's own peak |amplitude| within 25 ms of t, in
                   8-bit steps (1/127 of full scale), before noise and rounding
  recording_steps  the same of the 8-bit recording itself (noise included)
  own_hz           the fundamental's own spectral peak at t (renders: see
                   below); truth_hz where that is exact (strings, glides)

A render's truth is measured, not its nominal pitch (FluidSynth rounds a bend
to a whole cent), and it moves: a sampled string falls a few cents as it
rings until the sample's loop, which holds one pitch. Its truth_hz is f1(t),
the fundamental of a stiff-string fit (partials at n f1 sqrt((1 + B n^2) /
(1 + B)), each refined on the exact windowed spectrum, weighted by
amplitude) over windows of 0.5 s of the float render every 0.05 s from the
onset, each value at its window's centre, linear between them; the first
value before the first centre, the last after the last. A window where no
partial is above 80 dB below the render's peak holds the last value fitted.
On an additive stiff string falling 5 cents a second, then holding, it is
within 0.08 cent while the pitch falls (0.01 when the string rings 20 s,
0.08 when it dies in 3 s: a window weighs its louder start), 0.2 cent where
the fall stops and 0.002 once it holds; in the first quarter second, before
the first centre, it is off by what the pitch has moved since. Where a
sample's partials disagree (as they ring before its loop) f1 is their fit,
not the fundamental's own peak, which sits 1 to 4 cents from it there: a
tuner reads that peak, so own_hz follows it too. own_hz is f1_own(t), the
first partial's own peak refined on the exact windowed spectrum (the fit's
partial 1) on the same windows, at the same centres, linear between them; a
window where it is too weak to count (more than 50 dB under the strongest
partial, under the floor above, or not found) holds the last value found,
the first found before it; f1(t) throughout when no window finds it. Where
the partials form one series the two agree to a small part of a cent. The
case line keeps one figure: the fit over
the note's last 2 s at 44100 Hz. holds_pitch=1 when f1(t) spreads no more
than 0.2 cent from half a second after the onset; holds_from=T when from T
on f1(t) stays within 0.2 cent of its final value ("none" when that is less
than the note's last half second). Header keys of the renders: final_hz (f1
at the end), segment_cents (f1(t) every 0.25 s from the first centre, in
cents from final_hz), segment_spread_cents (its spread after the first half
second), truth_window, truth_hop, truth_weak (windows that held the last
value), own_weak (windows whose own peak held the last value, "all" when no
window found it), and of the 2 s fit: nominal_hz, fundamental_peak_hz (the first
partial's own peak, "none" when too weak to count), fit_b,
fit_residual_cents, partials; program, bend. Glides: glide_from,
glide_seconds, cents_per_second.

Deterministic: the same files every run.
"""

import ctypes
import math
import os
import sys
import zlib

import numpy as np
from scipy import optimize, signal
from scipy.io import wavfile
from scipy.ndimage import maximum_filter1d

RATE = 11025
SYNTH_RATE = 44100
SOUND_FONT = "/usr/share/sounds/sf2/TimGM6mb.sf2"


def note_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def cents(hz, ref):
    return 1200.0 * math.log2(hz / ref)


def quantized(x):
    """x in full-scale units (-1..1) as the 8-bit capture holds it: unsigned,
    128 = silence."""
    return np.clip(np.round(128.0 + 127.0 * np.asarray(x)), 0, 255).astype(np.uint8)


def write_wav(path, x):
    """x in full-scale units (-1..1); 8-bit unsigned, 128 = silence."""
    wavfile.write(path, RATE, quantized(x))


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

    def __init__(self, font=SOUND_FONT, dynamic=False):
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
        lib.fluid_synth_all_sounds_off.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.delete_fluid_synth.argtypes = [ctypes.c_void_p]
        lib.delete_fluid_settings.argtypes = [ctypes.c_void_p]
        self.lib = lib
        self.settings = lib.new_fluid_settings()
        lib.fluid_settings_setnum(self.settings, b"synth.sample-rate", float(SYNTH_RATE))
        # Chorus would wobble the pitch; reverb would blur the note's end.
        lib.fluid_settings_setint(self.settings, b"synth.chorus.active", 0)
        lib.fluid_settings_setint(self.settings, b"synth.reverb.active", 0)
        if dynamic:
            # Decode only the presets played: a large compressed font loads in
            # a third of the time.
            lib.fluid_settings_setint(self.settings, b"synth.dynamic-sample-loading", 1)
        self.synth = lib.new_fluid_synth(self.settings)
        self.font = lib.fluid_synth_sfload(self.synth, font.encode(), 1)
        if self.font < 0:
            raise RuntimeError("cannot load " + font)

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

    def silence(self):
        """Cuts every voice at once, so no release tail reaches the next note."""
        self.lib.fluid_synth_all_sounds_off(self.synth, -1)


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


# ---- Harmonic fit: the truth of a render --------------------------------------
#
# A real string's partials run sharp of the harmonics: partial n sits near
# n f1 sqrt((1 + B n^2) / (1 + B)). Each partial's peak is found on the exact
# windowed spectrum, then f1 and B are fitted to all of them at once, weighted
# by their amplitudes: a longer lever on the fundamental than its own peak.


def _windowed(x):
    x = np.asarray(x, dtype=float)
    w = np.hanning(len(x))
    return (x - np.sum(w * x) / np.sum(w)) * w


def _spectral_peak(y, rate, coarse, step, lo_hz, hi_hz):
    """(hz, magnitude) of the largest peak of y's spectrum between lo_hz and
    hi_hz, or None when the largest magnitude there is at an edge (the slope
    of something else). coarse: |spectrum| on a grid of `step` Hz."""
    lo = max(1, int(math.ceil(lo_hz / step)))
    hi = min(len(coarse) - 2, int(math.floor(hi_hz / step)))
    if hi - lo < 2:
        return None
    k = lo + int(np.argmax(coarse[lo: hi + 1]))
    if k in (lo, hi):
        return None
    # The exact spectrum on a fine grid across the bins either side, then a
    # parabola through its top three points: far finer than the lobe.
    m = 129
    grid = np.linspace((k - 1) * step, (k + 1) * step, m)
    mag = np.abs(signal.zoom_fft(y, [grid[0], grid[-1]], m=m, fs=rate, endpoint=True))
    j = min(max(int(np.argmax(mag)), 1), m - 2)
    a, b, c = mag[j - 1], mag[j], mag[j + 1]
    d = 0.5 * (a - c) / (a - 2 * b + c)
    return grid[j] + d * (grid[1] - grid[0]), b - 0.25 * (a - c) * d


def _stiff_string_fit(partials):
    """f1 and B from (n, hz, amplitude) by weighted least squares on
    (f_n / n)^2 = f1^2 / (1 + B) (1 + B n^2), linear in its two unknowns."""
    n = np.array([p[0] for p in partials], dtype=float)
    f = np.array([p[1] for p in partials])
    w = np.sqrt(np.array([p[2] for p in partials]))
    design = np.vstack([np.ones_like(n), n * n]).T * w[:, None]
    (a, c), *_ = np.linalg.lstsq(design, (f / n) ** 2 * w, rcond=None)
    return math.sqrt(a + c), c / a


def harmonic_fit(x, rate, guess_hz, max_hz=4000.0, partials=16, floor_db=50.0, floor=0.0):
    """Fits a stiff string to x. Returns (f1, B, the fundamental's own peak or
    None when it is too weak to count, the fit's residual in cents weighted by
    amplitude, partials used). A partial weaker than floor_db below the
    strongest, or than floor (a sinusoid's amplitude in x's units), is none;
    RuntimeError when no series is left."""
    y = _windowed(x)
    # The magnitude a sinusoid of amplitude `floor` peaks at through the window.
    least = floor * np.sum(np.hanning(len(y))) / 2
    size = 8 * len(y)
    coarse = np.abs(np.fft.rfft(y, size))
    step = rate / size
    first = _spectral_peak(y, rate, coarse, step, guess_hz * 2 ** (-100 / 1200), guess_hz * 2 ** (100 / 1200))
    found = [] if first is None or first[1] < least else [(1, first[0], first[1])]
    f1, b = guess_hz, 0.0
    for n in range(2, partials + 1):
        predicted = n * f1 * math.sqrt((1 + b * n * n) / (1 + b))
        if predicted > min(max_hz, 0.45 * rate):
            break
        # Wide until three partials pin the series: some fundamentals are
        # hardly there, and their peak is no guide.
        width = 25 if len(found) >= 3 else 60
        half = min(max(predicted * (2 ** (width / 1200) - 1), 4 * step), 0.3 * f1)
        p = _spectral_peak(y, rate, coarse, step, predicted - half, predicted + half)
        if p is None or p[1] < least:
            continue
        found.append((n, p[0], p[1]))
        if len(found) >= 3:
            f1, b = _stiff_string_fit(found)
        else:
            w = np.array([q[2] for q in found])
            f1 = np.sum(w * np.array([q[1] / q[0] for q in found])) / np.sum(w)
    strongest = max((q[2] for q in found), default=0.0)
    found = [q for q in found if q[2] >= strongest * 10 ** (-floor_db / 20)]
    if len(found) >= 3:
        f1, b = _stiff_string_fit(found)
    elif found and found[0][0] == 1:
        f1, b = found[0][1], 0.0
    else:
        raise RuntimeError("no harmonic series near %.3f Hz" % guess_hz)
    model = [k * f1 * math.sqrt((1 + b * k * k) / (1 + b)) for k, _, _ in found]
    amp = np.array([a for _, _, a in found])
    residual = np.array([cents(hz, m) for (_, hz, _), m in zip(found, model)])
    rms = math.sqrt(np.sum(amp * residual ** 2) / np.sum(amp))
    own = found[0][1] if found[0][0] == 1 else None
    return f1, b, own, rms, len(found)


# ---- Variants: how the tuner hears a string ------------------------------------

VARIANTS = ("clean", "laptop", "laptopnoise", "quiet")
# A laptop's microphone barely hears the low strings' fundamentals.
LAPTOP = signal.butter(2, 150.0, btype="highpass", fs=RATE, output="sos")
NOISE_DB = 30.0
QUIET_DB = 18.0
TRUTH_STEP = 0.01


def heard(note_x, variant, onset, rng):
    """(the string as the capture gets it, the whole recording) for a string
    alone in full-scale units at RATE."""
    s = np.asarray(note_x, dtype=float)
    if variant in ("laptop", "laptopnoise"):
        s = signal.sosfilt(LAPTOP, s)
    if variant == "quiet":
        s = s * 10 ** (-QUIET_DB / 20)
    x = s.copy()
    if variant == "laptopnoise":
        first = s[int(onset * RATE): int((onset + 1.0) * RATE)]
        x += math.sqrt(np.mean(first ** 2)) * 10 ** (-NOISE_DB / 20) * rng.standard_normal(len(x))
    return s, x + background(len(x), rng)


def _peak_steps(v, times, half=0.025):
    """Peak |v| within +-half s of each time."""
    env = maximum_filter1d(np.abs(v), size=2 * int(half * RATE) + 1, mode="constant")
    idx = np.clip(np.round(times * RATE).astype(int), 0, len(v) - 1)
    return env[idx]


def add_with_truth(cases, name, string_x, recording, note, kind, onset, truth_hz, header, line_hz=None,
                   own_hz=None):
    """Writes the recording, its case line and NAME.truth. truth_hz: the true
    fundamental at an array of times (seconds); line_hz: the case line's, when
    not the truth at the onset; own_hz: the fundamental's own peak the same
    way, when not truth_hz."""
    if line_hz is None:
        line_hz = float(truth_hz(np.array([onset]))[0])
    cases.add(name, recording, note, kind, [(onset, line_hz)])
    times = np.arange(0.0, len(recording) / RATE + 1e-9, TRUTH_STEP)
    truth = truth_hz(times)
    own = truth if own_hz is None else own_hz(times)
    level = 127.0 * _peak_steps(string_x, times)
    steps = _peak_steps(quantized(recording).astype(float) - 128.0, times)
    head = dict(note=note, onset="%.6f" % onset, kind=kind)
    head.update(header)
    with open(os.path.join(cases.out, name + ".truth"), "w") as f:
        f.write("# " + " ".join("%s=%s" % kv for kv in head.items()) + "\n")
        f.write("# t_seconds truth_hz level_steps recording_steps own_hz\n")
        for t, hz, lv, st, oh in zip(times, truth, level, steps, own):
            before = t < onset - 1e-9
            f.write("%.2f %s %.2f %d %s\n" % (t, "none" if before else "%.6f" % hz, lv, st,
                                              "none" if before else "%.6f" % oh))


def add_variants(cases, name, note_x, note, kind, onset, truth_hz, header, variants=VARIANTS, line_hz=None,
                 own_hz=None):
    for variant in variants:
        rng = np.random.default_rng(zlib.crc32((name + variant).encode()))
        s, x = heard(note_x, variant, onset, rng)
        h = dict(header)
        h["variant"] = variant
        add_with_truth(cases, "%s-%s" % (name, variant), s, x, note, kind, onset, truth_hz, h, line_hz, own_hz)


def steady(hz):
    return lambda times: np.full(len(times), hz)


# ---- Strings: Karplus-Strong through every variant ----------------------------

STRING_AT = 0.3
STRING_SECONDS = 5.3


# The loop's gain at DC exceeds one on the high strings: an offset creeps up
# over five seconds. Off below the lowest string, it changes no partial.
DC_BLOCK = signal.butter(2, 15.0, btype="highpass", fs=RATE, output="sos")


def strings(cases):
    for i, (note, detune, t60, stiff) in enumerate(PLUCKS):
        ks, y = string_signal(note, detune, STRING_SECONDS - STRING_AT, seed=700 + i, t60=t60, stiffness=stiff)
        f1 = ks.mode_hz(1)
        x = signal.sosfilt(DC_BLOCK, placed(0.5 * y, STRING_AT, STRING_SECONDS))
        add_variants(cases, "ks-%d" % note, x, note, "exact", STRING_AT, steady(f1),
                     dict(holds_pitch=1, source="karplus-strong", t60=t60))


# ---- Instruments: sampled guitars and basses ------------------------------------

MUSESCORE_FONT = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3"
FLUIDR3_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
GUITAR_PROGRAMS = (24, 25, 26, 27)   # nylon, steel, jazz, clean electric
BASS_PROGRAMS = (33, 34)             # finger and pick bass
BASS = [28, 33, 38, 43]
# The bend of a program's string: FluidSynth rounds it to a whole cent.
BENDS = (+7, -12, 0, +23, -31, +4, -18)
INSTRUMENT_AT = 0.3
INSTRUMENT_NOTE = 5.0
SETTLED = 2.0         # s at the note's end measured for the case line
SEGMENT = 0.5         # s after the onset before the pitch must hold for holds_pitch
HOLDS_CENTS = 0.2     # the most f1(t) may spread to hold its pitch
# f1(t) of a render: fits over windows of TRACK_WINDOW s every TRACK_HOP s.
# Half a second still resolves the partials of E1 and follows a sample's
# fall (a few cents a second) to a small part of a cent.
TRACK_WINDOW = 0.5
TRACK_HOP = 0.05
TRACK_FLOOR_DB = 80.0  # below the render's peak a partial is none: the string has died away


def instrument_notes(shift):
    for pi, program in enumerate(GUITAR_PROGRAMS + BASS_PROGRAMS):
        for si, note in enumerate(GUITAR if program in GUITAR_PROGRAMS else BASS):
            yield program, note, BENDS[(pi + si + shift) % len(BENDS)]


def fundamental_track(x, rate, start, end, guess_hz, floor):
    """f1 fitted over windows of TRACK_WINDOW s every TRACK_HOP s from start
    until the window reaches end: (the windows' centres, f1 of each, NaN where
    no partial is above floor, the fundamental's own peak of each, NaN where
    it is too weak to count)."""
    n = int(round(TRACK_WINDOW * rate))
    centres = np.arange(start + TRACK_WINDOW / 2, end - TRACK_WINDOW / 2 + 1e-9, TRACK_HOP)
    f1 = np.full(len(centres), math.nan)
    own = np.full(len(centres), math.nan)
    for i, c in enumerate(centres):
        first = int(round((c - TRACK_WINDOW / 2) * rate))
        try:
            f1[i], _, peak, _, _ = harmonic_fit(x[first: first + n], rate, guess_hz, floor=floor)
        except RuntimeError:
            continue
        if peak is not None:
            own[i] = peak
    return centres, f1, own


def following(centres, f1):
    """(truth_hz(times), windows held) from a fundamental_track: linear
    between the centres, the first value before them, the last after; a
    window where the string was too weak holds the last value fitted."""
    good = ~np.isnan(f1)
    if not good.any():
        raise RuntimeError("no window to fit")
    held = f1.copy()
    last = f1[np.argmax(good)]
    for i, ok in enumerate(good):
        if ok:
            last = f1[i]
        else:
            held[i] = last
    return lambda times: np.interp(times, centres, held), int(np.sum(~good))


def instrument_truth(y, x, note, bend):
    """The truth of a render y at SYNTH_RATE (x: the same at RATE): f1(t)
    from a fundamental_track of x (sampled strings fall in pitch as they
    ring, then the sample's loop holds one pitch) and the fundamental's own
    peak from the same windows; whether f1(t) spreads no more than
    HOLDS_CENTS after the note's first SEGMENT, and from when on it stays
    within HOLDS_CENTS of its final value. The case line keeps the fit over
    the note's settled end, as finely as the full rate gives it. Returns
    (f1(t), own peak(t), the case line's f1, header)."""
    end = INSTRUMENT_AT + INSTRUMENT_NOTE
    nominal = note_hz(note) * 2 ** (bend / 1200.0)
    settled = y[int((end - SETTLED) * SYNTH_RATE): int(end * SYNTH_RATE)]
    f1, b, own, residual, used = harmonic_fit(settled, SYNTH_RATE, nominal)

    floor = np.max(np.abs(x)) * 10 ** (-TRACK_FLOOR_DB / 20)
    centres, track, own_track = fundamental_track(x, RATE, INSTRUMENT_AT, end, f1, floor)
    truth, weak = following(centres, track)
    if np.isnan(own_track).all():
        own_hz, own_weak = truth, "all"
    else:
        own_hz, own_weak = following(centres, own_track)
    grid = np.arange(INSTRUMENT_AT, end + 1e-9, TRUTH_STEP)
    final = float(truth(np.array([end]))[0])
    off = 1200.0 * np.log2(truth(grid) / final)
    later = off[grid >= INSTRUMENT_AT + SEGMENT - 1e-9]
    spread = np.max(later) - np.min(later)
    outside = np.nonzero(np.abs(off) > HOLDS_CENTS)[0]
    holds_from = grid[0] if len(outside) == 0 else grid[outside[-1] + 1]
    # Held for less than a SEGMENT at the note's end is not holding at all.
    holds_from = None if holds_from > end - SEGMENT + 1e-9 else holds_from
    quarters = np.arange(INSTRUMENT_AT + TRACK_WINDOW / 2, end - TRACK_WINDOW / 2 + 1e-9, 0.25)
    header = dict(holds_pitch=int(spread <= HOLDS_CENTS), segment_spread_cents="%.3f" % spread,
                  holds_from="none" if holds_from is None else "%.2f" % holds_from,
                  final_hz="%.6f" % final, nominal_hz="%.6f" % nominal,
                  fundamental_peak_hz="none" if own is None else "%.6f" % own,
                  fit_b="%.3e" % b, fit_residual_cents="%.3f" % residual, partials=used,
                  truth_window="%g" % TRACK_WINDOW, truth_hop="%g" % TRACK_HOP, truth_weak=weak,
                  own_weak=own_weak,
                  segment_cents=",".join("%+.2f" % c for c in 1200.0 * np.log2(truth(quarters) / final)))
    return truth, own_hz, f1, header


def instrument_group(cases, prefix, font, shift):
    fs = FluidSynth(font, dynamic=True)
    try:
        for program, note, bend in instrument_notes(shift):
            y = fs.note(program, note, bend, INSTRUMENT_AT, INSTRUMENT_NOTE, INSTRUMENT_AT + INSTRUMENT_NOTE)
            fs.silence()
            x = signal.resample_poly(y, 1, SYNTH_RATE // RATE)
            truth, own_hz, f1, header = instrument_truth(y, x, note, bend)
            x = 0.6 * x / np.max(np.abs(x))
            header.update(source=os.path.basename(font), program=program, bend="%+d" % bend)
            add_variants(cases, "%s-%d-%d%+d" % (prefix, program, note, bend), x, note, "measured",
                         INSTRUMENT_AT, truth, header, line_hz=f1, own_hz=own_hz)
            own = header["fundamental_peak_hz"]
            print("%s %d %d%+d: %.6f Hz, %+.3f c from the bent note, fundamental's own peak %s, B %.2e, "
                  "f1(t) spreads %s c, within %.2f c of its end from %s s, %d windows too weak"
                  % (prefix, program, note, bend, f1, cents(f1, float(header["nominal_hz"])),
                     "none" if own == "none" else "%+.3f c" % cents(float(own), f1), float(header["fit_b"]),
                     header["segment_spread_cents"], HOLDS_CENTS, header["holds_from"], header["truth_weak"]),
                  file=sys.stderr)
    finally:
        fs.close()


def instrument(cases):
    instrument_group(cases, "ms", MUSESCORE_FONT, 0)


def instrument_fluidr3(cases):
    if not os.path.exists(FLUIDR3_FONT):
        print("instrument-fluidr3: no %s, skipped" % FLUIDR3_FONT, file=sys.stderr)
        return
    # MuseScore General grew out of FluidR3: the same samples, so other bends.
    instrument_group(cases, "fr3", FLUIDR3_FONT, 3)


# ---- Glides: a string whose peg turns while it rings ------------------------------

GLIDES = [
    # note, cents off the note at first, cents per second, seconds gliding
    (40, -30.0, +20.0, 2.0),   # E2 up
    (45, +25.0, -35.0, 1.5),   # A2 down
    (50, -20.0, +50.0, 1.0),   # D3 up
    (55, +15.0, -20.0, 1.5),   # G3 down
    (28, -25.0, +35.0, 1.5),   # E1 up
]
GLIDE_LAPTOP = 40
GLIDE_AT = 0.3
GLIDE_STEADY = 1.0
GLIDE_SECONDS = 5.8   # 2.5 s steady after the longest glide


def glide_cents(times, start, rate, seconds):
    moving = np.clip(times - (GLIDE_AT + GLIDE_STEADY), 0.0, seconds)
    return start + rate * moving


def stiff_string(f1, seed, inharmonicity=1e-4, t60=20.0, max_hz=4500.0):
    """Additive stiff string following the fundamental f1 (Hz, one per
    sample): partial n at n f1 sqrt((1 + B n^2) / (1 + B)), amplitude 1/n,
    the higher ones dying faster, each phase integrated sample by sample."""
    rng = np.random.default_rng(seed)
    t = np.arange(len(f1)) / RATE
    y = np.zeros(len(f1))
    b = inharmonicity
    for n in range(1, 200):
        ratio = n * math.sqrt((1 + b * n * n) / (1 + b))
        if ratio * np.max(f1) > max_hz:
            break
        fn = ratio * f1
        phase = rng.uniform(0, 2 * math.pi) + 2 * math.pi / RATE * np.concatenate([[0.0], np.cumsum(fn)[:-1]])
        y += np.exp(-t * 6.91 / t60 * (1 + 0.15 * (n - 1))) / n * np.sin(phase)
    attack = np.minimum(t / 0.005, 1.0)
    return attack * y / np.max(np.abs(y))


def glide(cases):
    for i, (note, start, rate, seconds) in enumerate(GLIDES):
        def truth(times, note=note, start=start, rate=rate, seconds=seconds):
            return note_hz(note) * 2 ** (glide_cents(times, start, rate, seconds) / 1200.0)
        n = int(GLIDE_SECONDS * RATE)
        f1 = truth(np.arange(n - int(GLIDE_AT * RATE)) / RATE + GLIDE_AT)
        x = placed(0.5 * stiff_string(f1, seed=800 + i), GLIDE_AT, GLIDE_SECONDS)
        name = "glide-%d%s%g" % (note, "up" if rate > 0 else "down", abs(rate))
        header = dict(holds_pitch=1, source="additive", cents_per_second="%+g" % rate,
                      glide_from="%.3f" % (GLIDE_AT + GLIDE_STEADY), glide_seconds="%g" % seconds)
        add_variants(cases, name, x, note, "glide", GLIDE_AT, truth, header,
                     ("clean", "laptop") if note == GLIDE_LAPTOP else ("clean",))


GROUPS = {"plucks": plucks, "synth": synth, "quiet": quiet, "hum": hum, "edge": edge, "pitch": pitch,
          "strings": strings, "instrument": instrument, "instrument-fluidr3": instrument_fluidr3,
          "glide": glide}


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
