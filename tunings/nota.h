#pragma once
// The note relation every part of the tuner shares: a MIDI note number, its
// name and its equal-tempered frequency (note 69 = 440 Hz).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nota {

// Highest note that has a frequency; notes run from 0 to this (127 values).
inline constexpr std::int32_t notaMaxima = 126;

// Frequency in Hz of MIDI note n (0..126): 13.75 * 2^((n - 9) / 12), in
// double precision. Note 69 gives exactly 440.
double frequencia(std::int32_t n);

// Name of note n (n >= 0): "C", "C#", ... "B" by n mod 12, sharps only, no
// octave number. The text is static.
const char* nome(std::int32_t n);

// Name and octave of note n (n >= 0), MIDI 60 being C4: "A4", "C#3", "C-1".
std::string nomeComOitava(std::int32_t n);

// The note a tuning chart writes: a letter A..G (either case), any number
// of sharps "#" or flats "b", and the octave (MIDI 60 being C4): "E2",
// "Eb2", "F#3", "c-1"; blanks around it are ignored. Nothing when the text
// is not such a note or the note lies outside 0..notaMaxima.
std::optional<std::int32_t> deTexto(std::string_view texto);

// The band of a string whose target is `alvo` Hz: from alvo - alvo*2/9 to
// alvo + alvo*2/9 (7/9 to 11/9 of the target), both edges inside.
struct Faixa {
    double inferior = 0.0;
    double superior = 0.0;
    bool contem(double f) const { return inferior <= f && f <= superior; }
};
Faixa faixa(double alvo);

}  // namespace nota
