#include "tuner/core/leitor_todas_cordas.h"

LeitorTodasCordas::LeitorTodasCordas(double taxaAmostragem, double degrau) : taxa_(taxaAmostragem), degrau_(degrau) {}

LeitorTodasCordas::~LeitorTodasCordas() = default;

void LeitorTodasCordas::definirAlvos(std::vector<double> alvos) {
    alvos_ = std::move(alvos);
    esquecer();
}

void LeitorTodasCordas::esquecer() { leituras_.assign(alvos_.size(), std::nullopt); }

const std::vector<std::optional<LeituraPrecisa>>& LeitorTodasCordas::ler(EstimadorFrequencia& estimador) {
    (void)estimador;
    esquecer();
    return leituras_;
}
