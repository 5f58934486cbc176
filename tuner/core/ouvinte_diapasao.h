#pragma once
// OuvinteDiapasao: takes the concert pitch from an instrument. It listens
// to at most 3 s of samples for one steady note from E2 to E6 and gives the
// A4 that puts that note exactly in tune. No widgets.
//
// After each block of samples:
//  - Line. The strongest bin of a Hann-windowed transform of the newest 4096
//    samples (zero-padded to 8192) between E2 and E6 (82.4 to 1318.5 Hz, 3 %
//    of slack either side), 20 dB above the median there: so a block that
//    has lost the note, however much of it a longer window still holds,
//    breaks it.
//  - Refined by the precise reading's estimator (EstimadorFrequencia) near
//    that line; a block it gives no reading breaks the note.
//  - Steady: the note is found when consecutive readings, all within 1 cent
//    of each other, span at least 1 s (block ends); its frequency is their
//    median.
//  - Named: the nearest equal-tempered note at the current pitch; the pitch
//    that puts it in tune is f * 2^((69 - n) / 12), rounded to 0.1 Hz. It
//    holds for any note, not only an A (C4 at 441.5 Hz's C gives 441.5).
// Samples past the first 3 s are not listened to: the listening ends there
// (or earlier, with the note found), with one of the outcomes below.

#include "tuner/core/estimador_frequencia.h"
#include "tuner/core/espectro_janelado.h"
#include "tuner/core/transformada_real.h"
#include "tunings/diapasao.h"

#include <cstdint>
#include <optional>
#include <vector>

struct ResultadoDiapasao {
    enum class Tipo {
        semNota,      // no steady note in the time given
        foraDaFaixa,  // a note, but the pitch it asks for is outside 400..480 Hz
        encontrado,   // `diapasao` holds the new concert pitch
    };
    Tipo tipo = Tipo::semNota;
    double hertz = 0.0;         // the steady note heard (not semNota)
    std::int32_t nota = 0;      // its nearest MIDI note at the pitch listened with
    double hertzDiapasao = 0.0;  // the A4 that tunes it, to 0.1 Hz (not semNota)
    std::optional<Diapasao> diapasao;  // encontrado only
};

class OuvinteDiapasao {
public:
    static constexpr double kSegundos = 3.0;        // longest listening
    static constexpr double kFirmeSegundos = 1.0;    // how long a note must hold
    static constexpr double kFirmeCents = 1.0;       // and how still
    static constexpr std::int32_t kNotaMinima = 40;  // E2
    static constexpr std::int32_t kNotaMaxima = 88;  // E6
    static constexpr int kAmostrasLinha = 4096;      // newest samples the line is looked for in
    static constexpr int kTamanhoLinha = 8192;       // their transform, zero-padded

    // taxaAmostragem and degrau as for EstimadorFrequencia; `atual` is the
    // pitch the heard note is named at.
    OuvinteDiapasao(double taxaAmostragem, double degrau, Diapasao atual);

    // Appends the newest samples, oldest first, and listens to them. Does
    // nothing once terminado().
    void acrescentar(const double* amostras, int quantidade);

    bool terminado() const { return resultado_.has_value(); }
    const std::optional<ResultadoDiapasao>& resultado() const { return resultado_; }
    // Share of the 3 s listened to, 0..1 (1 once terminado()).
    double progresso() const;

private:
    std::optional<double> linhaMaisForte();
    void ouvirBloco();
    void concluir(std::optional<double> hertz);

    double taxa_;
    Diapasao atual_;
    std::int64_t limite_;  // samples in kSegundos
    std::int64_t total_ = 0;
    EstimadorFrequencia estimador_;
    std::vector<double> recentes_;  // the newest kAmostrasLinha samples, oldest first
    std::vector<double> potencias_;
    TransformadaReal transformada_{kTamanhoLinha};
    JanelaHann janela_;
    struct Leitura {
        double segundos;  // end of the block it was read on
        double hertz;
    };
    std::vector<Leitura> seguidas_;  // the readings of consecutive blocks up to the newest
    std::optional<ResultadoDiapasao> resultado_;
};
