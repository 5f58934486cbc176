/*
 * Decides once per note onset which of the tuning's strings was plucked. Each tick, avaliar waits
 * for the window to fit after the onset with sound present, builds one series per string target
 * and lets escolha_serie pick. inicioTentado_ marks the onset last tried and inicioTratado_ the
 * one settled.
 */
#include "tuner/core/seletor_corda.h"

#include "tuner/core/escolha_serie.h"

#include <algorithm>
#include <cmath>

int SeletorCorda::janelaPara(double taxaAmostragem, const std::vector<double>& alvos) {
    const auto grave = std::min_element(alvos.begin(), alvos.end());
    // At 44100 Hz with 82.41 Hz lowest: ceil(6 * 44100 / 82.41) = 3211 samples. No targets gives
    // 0, raised to kJanelaMinima.
    const double periodos = grave == alvos.end() ? 0.0 : std::ceil(kPeriodosJanela * taxaAmostragem / *grave);
    return static_cast<int>(std::clamp<double>(periodos, kJanelaMinima, EstimadorFrequencia::kMaximoAmostras / 2));
}

void SeletorCorda::definirAlvos(std::vector<double> alvos) {
    alvos_ = std::move(alvos);
    janela_ = janelaPara(taxa_, alvos_);
    inicioTratado_ = inicioTentado_ = -1;
}

std::optional<int> SeletorCorda::avaliar(EstimadorFrequencia& estimador) {
    const std::int64_t inicio = estimador.inicioNota();
    if (inicio == inicioTratado_ || alvos_.empty()) return std::nullopt;
    const std::int64_t desde = estimador.amostrasDesdeInicio();
    // Looked at once at least, however late the samples came.
    if (desde > static_cast<std::int64_t>(kPrazoSegundos * taxa_) + janela_ && inicioTentado_ == inicio) {
        inicioTratado_ = inicio;
        return std::nullopt;
    }
    if (desde < janela_ || !estimador.somPresente()) return std::nullopt;
    inicioTentado_ = inicio;
    series_.clear();
    for (const double alvo : alvos_) series_.push_back(estimador.serieNova(alvo, janela_));
    const std::optional<std::size_t> escolhida = escolha_serie::escolher(series_);
    // Undecided: retried next tick.
    if (!escolhida) return std::nullopt;
    inicioTratado_ = inicio;
    return static_cast<int>(*escolhida);
}
