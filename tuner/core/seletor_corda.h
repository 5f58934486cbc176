#pragma once
// SeletorCorda: which string of the tuning was just plucked, so the tuner
// can aim at it without a click. No widgets.
//
// Decided once per onset, never during a note's decay: from the first
// moment a short window (6 periods of the lowest string, at least 1536
// samples: about 0.14 s on a guitar) fits after the onset, tick by tick
// until the string is found or for kPrazoSegundos more. Each string's
// series is looked for near its own target (a string up to a semitone off
// is still found) and the string whose series explains the most of what
// grew at the onset wins, provided its own fundamental or 2nd partial grew:
// a low E's 3rd and 4th partials lie on B3 and E4, but plucking B3 does not
// make the low E's fundamental grow, and plucking the low E makes B3's
// series grow less than its own. Between onsets, and through silence, the
// choice stands.

#include "tuner/core/estimador_frequencia.h"

#include <cstdint>
#include <optional>
#include <vector>

class SeletorCorda {
public:
    static constexpr double kPrazoSegundos = 0.2;
    static constexpr double kPeriodosJanela = 6.0;
    static constexpr int kJanelaMinima = 1536;

    explicit SeletorCorda(double taxaAmostragem) : taxa_(taxaAmostragem) {}

    // The window a string's growth at an onset is judged on: kPeriodosJanela
    // periods of the lowest of `alvos` (Hz), at least kJanelaMinima samples.
    static int janelaPara(double taxaAmostragem, const std::vector<double>& alvos);

    // The strings' targets, Hz (> 0), in the tuning's order. The onset
    // under way may be decided again for the new strings.
    void definirAlvos(std::vector<double> alvos);
    // Looks again at the onset under way, as if it were new (a mode just
    // switched on).
    void esquecer() { inicioTratado_ = inicioTentado_ = -1; }

    // One tick: the index of the string plucked at a new onset, once, when
    // it is found; nothing otherwise.
    std::optional<int> avaliar(EstimadorFrequencia& estimador);

private:
    double taxa_;
    std::vector<double> alvos_;
    int janela_ = kJanelaMinima;
    std::int64_t inicioTratado_ = -1;  // the onset already decided (or given up)
    std::int64_t inicioTentado_ = -1;  // the onset last looked at
    std::vector<std::optional<EstimadorFrequencia::SerieNova>> series_;  // one per string, reused
};
