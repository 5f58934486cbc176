/*
 * Names the nearest equal-tempered note. avaliar finds it at each onset, or again when readings
 * stop for kProcurarSegundos, through identificar, which turns the strongest lines into candidate
 * notes and lets escolha_serie pick among their series. acompanhar then moves the note when the
 * precise reading strays past kTrocaCents. agora_, ultimaProcura_ and ultimaLeitura_ are sample
 * numbers that pace the re-searches.
 */
#include "tuner/core/seletor_nota.h"

#include "tuner/core/escolha_serie.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Give an onset's search up this long after its window fits.
constexpr double kPrazoSegundos = 0.6;

}  // namespace

void SeletorNota::esquecer() {
    nota_.reset();
    inicioTratado_ = -1;
    ultimaProcura_ = ultimaLeitura_ = INT64_MIN / 2;
}

int SeletorNota::maisProxima(double hertz) const {
    // MIDI number with hertz() of the pitch as A4: with 440, 82.41 Hz gives 69 + 12 log2(0.1873) =
    // 69 - 29.0 = 40.
    return static_cast<int>(std::lround(69.0 + 12.0 * std::log2(hertz / diapasao_.hertz())));
}

std::optional<int> SeletorNota::identificar(EstimadorFrequencia& estimador) {
    ultimaProcura_ = agora_;
    std::vector<int> candidatas;
    for (const double linha : estimador.linhasFortes(kJanela, kLinhas))
        for (int m = 1; m <= kParcialMaximo; ++m) {
            // With 440, a 330 Hz line proposes 64, 52, 45, 40 and 36; one note past each end of
            // the range is kept.
            const int nota = maisProxima(linha / m);
            if (nota >= kNotaMinima - 1 && nota <= kNotaMaxima + 1) candidatas.push_back(nota);
        }
    std::sort(candidatas.begin(), candidatas.end());
    candidatas.erase(std::unique(candidatas.begin(), candidatas.end()), candidatas.end());

    series_.clear();
    for (const int nota : candidatas) series_.push_back(estimador.serieNova(alvo(nota), kJanela));
    const std::optional<std::size_t> escolhida = escolha_serie::escolher(series_);
    if (!escolhida) return std::nullopt;
    // The note comes from the fitted fundamental, not from the candidate, so it may still fall
    // outside the range.
    const double fundamental = series_[*escolhida]->fundamental;
    const int nota = maisProxima(fundamental);
    if (nota < kNotaMinima || nota > kNotaMaxima) return std::nullopt;
    return nota;
}

std::optional<int> SeletorNota::avaliar(EstimadorFrequencia& estimador) {
    const std::int64_t inicio = estimador.inicioNota();
    const std::int64_t desde = estimador.amostrasDesdeInicio();
    agora_ = inicio + desde;
    if (!estimador.somPresente() || desde < kJanela) return std::nullopt;

    std::optional<int> achada;
    if (inicio != inicioTratado_) {
        // A new onset: its note, as soon as it shows.
        achada = identificar(estimador);
        // Settled when found or past the deadline; otherwise tried again next tick.
        if (achada || desde > kJanela + static_cast<std::int64_t>(kPrazoSegundos * taxa_)) inicioTratado_ = inicio;
    } else if (agora_ - std::max(ultimaLeitura_, ultimaProcura_) >= static_cast<std::int64_t>(kProcurarSegundos * taxa_)) {
        // Sounding, yet nothing read for a while: the note may have changed
        // without an onset the frames could see.
        achada = identificar(estimador);
    }
    if (!achada || achada == nota_) return std::nullopt;
    nota_ = achada;
    ultimaLeitura_ = agora_;  // the new note gets its own while to read
    return nota_;
}

std::optional<int> SeletorNota::acompanhar(const std::optional<LeituraPrecisa>& leitura) {
    if (!leitura || !nota_) return std::nullopt;
    ultimaLeitura_ = agora_;
    // A reading 70 cents off moves to the nearest note, held within C1..C7.
    if (std::fabs(leitura->cents) <= kTrocaCents) return std::nullopt;
    const int nota = std::clamp(maisProxima(leitura->hertz), kNotaMinima, kNotaMaxima);
    if (nota == *nota_) return std::nullopt;
    nota_ = nota;
    return nota_;
}
