#pragma once
// Which of several series heard at an onset was plucked: the automatic
// string and the chromatic note decide the same way. No widgets.
//
// Only a series whose own fundamental or 2nd partial grew, which explains at
// least kParteMinima of all that grew (a note of no string of the tuning
// shares a partial or two with some string), and under which no series an
// octave or a twelfth lower grew as well (what grew between its partials
// stays under kAbaixoMaximo of what it explains) counts. The one
// that explains the most growth wins, except that a higher series explaining
// nearly as much (kParteQuaseIgual) wins over a lower one: a string an octave
// (or a twelfth) under the one plucked fits the same partials as its own
// even (or every third) ones, and one of its own partials 1 or 2 may be
// ringing from before; the plucked string needs no partials that did not grow.

#include "tuner/core/estimador_frequencia.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace escolha_serie {

inline constexpr double kParteQuaseIgual = 0.9;
inline constexpr double kParteMinima = 0.5;
inline constexpr double kAbaixoMaximo = 0.15;

// Index into `series` of the one plucked; nothing when none counts.
std::optional<std::size_t> escolher(const std::vector<std::optional<EstimadorFrequencia::SerieNova>>& series);

}  // namespace escolha_serie
