#pragma once
// The targets of one tuning at one concert pitch: per string its target
// frequency (Hz) and band (7/9 to 11/9 of the target). Each string's target
// is Diapasao::frequencia of its MIDI note moved by the string's offset:
// note x 2^(cents / 1200). At 440.0 Hz, for a string without offset, that is
// the tuning record's own frequency and band, unchanged. The one place the
// concert pitch and the offsets meet: the needle, the precise reading and
// the reference tone all take their string's aim from here.

#include <cstdint>
#include <vector>

#include "tunings/diapasao.h"
#include "tunings/nota.h"

class Afinacao;

class AlvosAfinacao {
public:
    AlvosAfinacao() = default;  // no strings
    AlvosAfinacao(const Afinacao& afinacao, Diapasao diapasao);

    std::int32_t quantidade() const { return static_cast<std::int32_t>(frequencias_.size()); }
    // Callers pass 0 <= i < quantidade().
    double frequencia(std::int32_t i) const { return frequencias_[static_cast<std::size_t>(i)]; }
    // How far string i's target lies from its note at 440 Hz, in cents: the
    // bend its reference tone needs (concert pitch and offset together).
    double centsDaNota(std::int32_t i) const { return cents_[static_cast<std::size_t>(i)]; }
    // Whether f (whole hertz, as the measuring loop takes a bin) lies in the
    // band of string i. Called per spectrum bin: a table read, no allocation.
    bool pertence(std::int32_t f, std::int32_t i) const {
        return faixas_[static_cast<std::size_t>(i)].contem(static_cast<double>(f));
    }

private:
    std::vector<double> frequencias_;
    std::vector<double> cents_;
    std::vector<nota::Faixa> faixas_;
};
