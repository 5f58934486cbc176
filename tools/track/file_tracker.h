#pragma once
// Runs a sound file through the tuner's whole measuring path — the recorder
// on the file-backed input device (unpaced, played once), the analyser
// (16380 points requested, 16384 used) and the measuring loop — faster than
// real time, with the loop's clock following the audio's own time:
//
//   - capture at 11025 Hz, 8-bit mono, blocks of 4069 frames; a block that
//     ends at frame F completes at F / 11025 s (the last one may be short);
//   - ticks every 50 ms from 0.05 s, each reading the newest spectrum whose
//     block completed strictly before it, through the first tick after the
//     recording's end (so the final spectrum is read once);
//   - the clock reads tick time since midnight plus `inicioDia` (a fraction
//     of a day, default 0.5: noon, away from the midnight wrap);
//   - every frame reaches the precise reading (MedidorPreciso) as the file
//     device delivers it, in chunks of 10 ms; each tick first takes a fresh
//     reading from the chunks that ended strictly before it;
//   - that same reading's frequency is what the needle measures on the tick,
//     when there is one (the window does the same), unless agulhaClassica
//     asks for the needle on the spectrum's bins alone;
//   - in auto mode the strings are the tuning's (`notas`) and the one
//     plucked is selected as the window selects it; in chromatic mode the
//     needle and the reading aim at the note heard; in all-strings mode
//     every string of the tuning is read on each tick (string 0 selected).
//
// Needs a QCoreApplication (the recorder's reports arrive through its event
// loop); runs the loop itself until the file has been played.

#include "tuner/core/estimador_frequencia.h"
#include "tuner/core/ouvinte_diapasao.h"
#include "tunings/diapasao.h"
#include "tunings/modo_afinacao.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

struct TrackTick {
    double seconds = 0.0;   // tick time in the audio
    double peak = 0.0;      // Hz the needle read (precise or bin), after the tipoSistema shift
    double desired = 0.0;   // degrees
    double needle = 0.0;    // degrees, after the tick
    bool centred = false;   // the centre flag after the tick
    bool tuned = false;     // tuned indication visible after the tick
    std::optional<LeituraPrecisa> leitura;  // the precise reading in force
    // Auto: MIDI note of the selected string (string 0 until a pluck
    // selects another); chromatic: the note aimed at, nothing before the
    // first; with strings picked by hand, nothing.
    std::optional<int> escolha;
    // All-strings mode: each string's reading, in the tuning's order.
    std::vector<std::optional<LeituraPrecisa>> cordas;
};

struct TrackResult {
    double finalNeedle = 0.0;
    std::optional<double> tunedAt;  // seconds of the first tuned tick
    long ticks = 0;
    long long frames = 0;           // frames captured from the file
    // Median of the precise readings of the ticks in the recording's last
    // 2 s (none when none of them had one).
    std::optional<LeituraPrecisa> leituraMediana;
    // All-strings mode: the same per string, in the tuning's order.
    std::vector<std::optional<LeituraPrecisa>> medianasCordas;
};

// Raised when the file cannot be played (missing, unreadable, not a sound file).
class TrackFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TrackOptions {
    int note = 69;         // MIDI note of the one-string tuning, 0..126
    double cents = 0.0;    // that string's offset from its note, -50..+50
    int tipoSistema = 0;
    double inicioDia = 0.5;
    Diapasao diapasao;     // the concert pitch the note's target follows
    bool agulhaClassica = false;  // the needle ignores the precise reading
    ModoAfinacao modo = ModoAfinacao::cordas;
    // Auto and all strings: the tuning's strings (MIDI notes, 0..126); `note` is unused.
    std::vector<int> notas;
    std::vector<double> desvios;  // auto and all strings: their offsets in cents, one per string (or none: all 0)
};

// Plays `file` once through the measuring path; `onTick` (may be empty) sees
// every tick in order. Throws TrackFileError, or std::invalid_argument for a
// note outside 0..126.
TrackResult trackFile(const std::filesystem::path& file, const TrackOptions& options,
                      const std::function<void(const TrackTick&)>& onTick);

// Plays `file` once to the "take the pitch from an instrument" listening
// (MedidorDiapasao, as the tunings chooser's button runs it), started with
// the first block and naming notes at `atual`. `onBlock` (may be empty) sees
// each block listened to: the seconds of audio so far and the progress
// (0..1). The outcome; nothing when the file ended before the listening
// did. Throws TrackFileError.
std::optional<ResultadoDiapasao> listenForPitch(const std::filesystem::path& file, Diapasao atual,
                                                const std::function<void(double, double)>& onBlock);
