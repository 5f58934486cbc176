#pragma once
// LeitorTodasCordas: every string of the tuning read at once from one strum.
// No widgets.
//
// A strum's strings interleave their partials (a low E's 3rd and 4th lie on
// B3 and E4, an A's 3rd on E4 too), so no string can be read at its own
// peak: each string's partial series (serie_parciais, with its own
// stiffness) is found near its own target and the series are fitted
// together, a line two strings share counting for neither. A string reads
// only when its own partials confirm it: its fundamental or its 2nd partial
// standing clear and shared with no other string that sounds. Muted and
// unplayed strings read none.
//
// It reads the estimator's newest samples since its last onset (the same
// history and onsets as the precise reading), and costs nothing while
// nothing sounds.

#include "tuner/core/estimador_frequencia.h"

#include <optional>
#include <vector>

class LeitorTodasCordas {
public:
    LeitorTodasCordas(double taxaAmostragem, double degrau);
    ~LeitorTodasCordas();

    // The strings' targets, Hz (> 0), in the tuning's order (concert pitch
    // and each string's offset already applied). Drops every reading.
    void definirAlvos(std::vector<double> alvos);
    const std::vector<double>& alvos() const { return alvos_; }
    // Drops every reading (the device opened again, the mode switched).
    void esquecer();

    // One tick: every string read afresh from the newest samples. The
    // readings stay in force until the next call; cents are from each
    // string's own target.
    const std::vector<std::optional<LeituraPrecisa>>& ler(EstimadorFrequencia& estimador);
    const std::vector<std::optional<LeituraPrecisa>>& leituras() const { return leituras_; }

private:
    double taxa_;
    double degrau_;
    std::vector<double> alvos_;
    std::vector<std::optional<LeituraPrecisa>> leituras_;
};
