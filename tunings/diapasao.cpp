/*
 * Parses, formats and steps a concert pitch held as whole tenths of a hertz, and maps MIDI notes
 * to frequencies under it. deTexto checks the characters, parses the number, then goes through
 * deHertz, so both share one range check.
 */
#include "tunings/diapasao.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "tunings/nota.h"

std::optional<Diapasao> Diapasao::deHertz(double hertz) {
    const double decimos = std::round(hertz * 10.0);
    // Rounding happens before the range test: 399.96 becomes 4000 and is accepted, while 480.06
    // becomes 4801 and is refused.
    if (!(decimos >= kMinimoDecimos && decimos <= kMaximoDecimos)) return std::nullopt;  // NaN too
    return Diapasao(static_cast<int>(decimos));
}

std::optional<Diapasao> Diapasao::deTexto(std::string_view texto) {
    // Digits with at most one point, nothing else: from_chars alone would
    // also take "inf", "nan" and exponents.
    if (texto.empty() || texto.size() > 32) return std::nullopt;
    int pontos = 0;
    for (const char c : texto) {
        if (c == '.') {
            ++pontos;
        } else if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    // Two points or a lone point are refused here; ".5" passes the scan but becomes 0.5, which
    // deHertz then refuses.
    if (pontos > 1 || texto == ".") return std::nullopt;
    double valor = 0.0;
    const char* fim = texto.data() + texto.size();
    // The fixed format refuses exponents, and the ptr test refuses anything left unread.
    const auto [ptr, ec] = std::from_chars(texto.data(), fim, valor, std::chars_format::fixed);
    if (ec != std::errc() || ptr != fim) return std::nullopt;
    return deHertz(valor);
}

std::string Diapasao::texto() const {
    char s[16];
    // The tenths are split into a whole part and one digit: 4425 gives "442.5".
    std::snprintf(s, sizeof s, "%d.%d", decimos_ / 10, decimos_ % 10);
    return s;
}

Diapasao Diapasao::somar(int decimos) const {
    const long alvo = static_cast<long>(decimos_) + decimos;
    // The result is clamped, so a step past either end stops there: 479.5 Hz plus 10 tenths gives
    // 480.0.
    return Diapasao(static_cast<int>(std::clamp<long>(alvo, kMinimoDecimos, kMaximoDecimos)));
}

double Diapasao::frequencia(std::int32_t n) const {
    if (padrao()) return nota::frequencia(n);
    // At 442 Hz, note 57 lies 12 semitones below A4, so it gives 442 × 2^-1 = 221 Hz.
    return hertz() * std::pow(2.0, (static_cast<double>(n) - 69.0) / 12.0);
}

// At 442 Hz this is about 7.85 cents; at 440 Hz it is exactly 0.
double Diapasao::centsDe440() const { return 1200.0 * std::log2(hertz() / 440.0); }
