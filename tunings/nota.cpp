/*
 * Note arithmetic on MIDI numbers: equal-tempered frequencies, sharp-only names with and without
 * octave, parsing of chart names, and the band around a target frequency.
 */
#include "tunings/nota.h"

#include <cmath>

namespace nota {

namespace {
constexpr const char* nomes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
}

double frequencia(std::int32_t n) {
    // Note 69: (69 - 9) / 12 = 5, 2^5 = 32, 13.75 * 32 = 440.
    return 13.75 * std::pow(2.0, (static_cast<double>(n) - 9.0) / 12.0);
}

// 61 % 12 = 1 gives "C#".
const char* nome(std::int32_t n) { return nomes[n % 12]; }

// 60 gives "C" and 60 / 12 - 1 = 4, "C4"; 0 gives "C-1".
std::string nomeComOitava(std::int32_t n) { return nomes[n % 12] + std::to_string(n / 12 - 1); }

std::optional<std::int32_t> deTexto(std::string_view texto) {
    const auto branco = [](char c) { return c == ' ' || c == '\t'; };
    while (!texto.empty() && branco(texto.front())) texto.remove_prefix(1);
    while (!texto.empty() && branco(texto.back())) texto.remove_suffix(1);
    if (texto.empty()) return std::nullopt;
    static constexpr int semitons[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G from C
    // Setting bit 0x20 lowercases ASCII letters: 'E' becomes 'e'.
    const char letra = static_cast<char>(texto[0] | 0x20);
    if (letra < 'a' || letra > 'g') return std::nullopt;
    int n = semitons[letra - 'a'];
    std::size_t i = 1;
    // Each sharp adds and each flat subtracts a semitone: "Eb" gives 4 - 1 = 3.
    for (; i < texto.size() && (texto[i] == '#' || texto[i] == 'b'); ++i) n += texto[i] == '#' ? 1 : -1;
    bool negativa = false;
    if (i < texto.size() && texto[i] == '-') {
        negativa = true;
        ++i;
    }
    // One or two octave digits must follow: "E" and "E123" give nothing.
    if (i == texto.size() || texto.size() - i > 2) return std::nullopt;
    int oitava = 0;
    for (; i < texto.size(); ++i) {
        if (texto[i] < '0' || texto[i] > '9') return std::nullopt;
        oitava = oitava * 10 + (texto[i] - '0');
    }
    if (negativa) oitava = -oitava;
    // "Eb2": (2 + 1) * 12 + 3 = 39; "Cb-1" gives -1, rejected below.
    const long nota = (static_cast<long>(oitava) + 1) * 12 + n;
    if (nota < 0 || nota > notaMaxima) return std::nullopt;
    return static_cast<std::int32_t>(nota);
}

// A target of 90 Hz gives c = 20, a band from 70 to 110 Hz.
Faixa faixa(double alvo) {
    // Half-width from an extended-precision 2/9, rounded to double; each
    // edge then rounded to double on its own, so a bin that lands on an
    // edge is counted inside.
    const double c = static_cast<double>(static_cast<long double>(alvo) * (2.0L / 9.0L));
    return {static_cast<double>(static_cast<long double>(alvo) - c),
            static_cast<double>(static_cast<long double>(alvo) + c)};
}

}  // namespace nota
