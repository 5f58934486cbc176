#include "tunings/nota.h"

#include <cmath>

namespace nota {

namespace {
constexpr const char* nomes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
}

double frequencia(std::int32_t n) {
    return 13.75 * std::pow(2.0, (static_cast<double>(n) - 9.0) / 12.0);
}

const char* nome(std::int32_t n) { return nomes[n % 12]; }

std::string nomeComOitava(std::int32_t n) { return nomes[n % 12] + std::to_string(n / 12 - 1); }

Faixa faixa(double alvo) {
    // Half-width from an extended-precision 2/9, rounded to double; each
    // edge then rounded to double on its own, so a bin that lands on an
    // edge is counted inside.
    const double c = static_cast<double>(static_cast<long double>(alvo) * (2.0L / 9.0L));
    return {static_cast<double>(static_cast<long double>(alvo) - c),
            static_cast<double>(static_cast<long double>(alvo) + c)};
}

}  // namespace nota
