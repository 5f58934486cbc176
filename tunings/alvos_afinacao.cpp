#include "tunings/alvos_afinacao.h"

#include <cmath>

#include "tunings/afinacao.h"

AlvosAfinacao::AlvosAfinacao(const Afinacao& afinacao, Diapasao diapasao) {
    const std::int32_t n = afinacao.obterNumeroCordas();
    frequencias_.reserve(static_cast<std::size_t>(n));
    faixas_.reserve(static_cast<std::size_t>(n));
    cents_.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        // The record's own frequency at the default pitch: the same bits as
        // before there was a concert pitch to choose.
        double alvo = diapasao.padrao() ? afinacao.obterFrequencia(i) : diapasao.frequencia(afinacao.obterNotaMIDI(i));
        const double desvio = afinacao.obterDesvioCents(i);
        if (desvio != 0.0) alvo *= std::exp2(desvio / 1200.0);
        frequencias_.push_back(alvo);
        cents_.push_back(diapasao.centsDe440() + desvio);
        faixas_.push_back(nota::faixa(alvo));
    }
}
