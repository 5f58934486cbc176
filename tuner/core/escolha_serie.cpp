/*
 * Picks the plucked series in two passes: first the largest growth among series that count, then
 * the highest fundamental among those within kParteQuaseIgual of it.
 */
#include "tuner/core/escolha_serie.h"

namespace escolha_serie {

namespace {

bool conta(const std::optional<EstimadorFrequencia::SerieNova>& s) {
    return s && s->baixasCresceram && s->parte >= kParteMinima && s->abaixo < kAbaixoMaximo * s->crescimento;
}

}  // namespace

std::optional<std::size_t> escolher(const std::vector<std::optional<EstimadorFrequencia::SerieNova>>& series) {
    double maior = 0.0;
    for (const auto& s : series)
        if (conta(s) && s->crescimento > maior) maior = s->crescimento;
    // No counted series, or none that grew at all, gives nothing.
    if (!(maior > 0.0)) return std::nullopt;
    std::optional<std::size_t> escolhida;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const auto& s = series[i];
        // With maior 10, growth 9 stays in (9 >= 0.9 * 10); 8.9 drops out.
        if (!conta(s) || s->crescimento < kParteQuaseIgual * maior) continue;
        if (!escolhida || s->fundamental > series[*escolhida]->fundamental) escolhida = i;
    }
    return escolhida;
}

}  // namespace escolha_serie
