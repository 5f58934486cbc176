/*
 * Builds tuning records and derives what they report. The constructor evens out the offsets and
 * fixes each string's band once. criar derives names and frequencies from MIDI notes through nota
 * and passes everything to the constructor.
 */
#include "tunings/afinacao.h"

#include <utility>

#include "tunings/nota.h"

Afinacao::Afinacao(std::string instrumento, std::string tipoAfinacao, std::int32_t numeroCordas,
                   std::vector<std::string> nomesCordas, std::vector<std::int32_t> notasMIDI,
                   std::vector<double> frequencias, std::vector<double> desviosCents)
    : instrumento_(std::move(instrumento)),
      tipoAfinacao_(std::move(tipoAfinacao)),
      numeroCordas_(numeroCordas),
      nomesCordas_(std::move(nomesCordas)),
      notasMIDI_(std::move(notasMIDI)),
      frequencias_(std::move(frequencias)),
      desviosCents_(std::move(desviosCents)) {
    // The offsets are padded with 0 to one per frequency, so obterDesvioCents can index every
    // string; six frequencies with {} give six zeros.
    desviosCents_.resize(frequencias_.size(), 0.0);
    faixas_.reserve(frequencias_.size());
    // Bands are computed here, once, so pertenceACorda only reads.
    for (const double f : frequencias_) faixas_.push_back(nota::faixa(f));
}

std::string Afinacao::obterDescricao() const {
    std::string d = instrumento_;
    if (!tipoAfinacao_.empty()) {
        d += " (";
        d += tipoAfinacao_;
        d += ")";
    }
    // The loop runs to numeroCordas_: the first name follows " - " and each later one follows ",
    // ".
    for (std::int32_t i = 0; i < numeroCordas_; ++i) {
        d += i == 0 ? " - " : ", ";
        d += nomesCordas_[i];
    }
    return d;
}

Afinacao Afinacao::criar(std::string instrumento, std::string tipoAfinacao,
                         std::vector<std::int32_t> notasMIDI, std::vector<double> desviosCents) {
    std::vector<std::string> nomes;
    std::vector<double> frequencias;
    nomes.reserve(notasMIDI.size());
    frequencias.reserve(notasMIDI.size());
    for (const std::int32_t n : notasMIDI) {
        nomes.emplace_back(nota::nome(n));
        frequencias.push_back(nota::frequencia(n));
    }
    // The string count is taken from the notes, so all per-string sequences agree in length.
    const auto cordas = static_cast<std::int32_t>(notasMIDI.size());
    return Afinacao(std::move(instrumento), std::move(tipoAfinacao), cordas, std::move(nomes),
                    std::move(notasMIDI), std::move(frequencias), std::move(desviosCents));
}

bool Afinacao::temDesvios() const {
    for (const double d : desviosCents_)
        if (d != 0.0) return true;
    return false;
}
