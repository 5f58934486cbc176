// The precise reading's estimator on samples made here, in the recorder's
// units (one 8-bit step is 64): where a note begins, what it reads, and what
// it refuses to read.

#include "tuner/core/estimador_frequencia.h"
#include "tests/tuner_core/som_sintetico.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

namespace {

using namespace som_sintetico;

// Feeds `som` block by block, estimating for `alvo` after each one; the
// reading of every block.
std::vector<std::optional<LeituraPrecisa>> ler(const Som& som, double alvo) {
    EstimadorFrequencia estimador(kTaxa, kDegrau);
    const std::vector<double> x = som.capturado();
    std::vector<std::optional<LeituraPrecisa>> leituras;
    for (std::size_t de = 0; de < x.size(); de += kBloco) {
        const int n = static_cast<int>(std::min<std::size_t>(kBloco, x.size() - de));
        estimador.acrescentar(x.data() + de, n);
        leituras.push_back(estimador.estimar(alvo));
    }
    return leituras;
}

TEST(EstimadorFrequencia, NoteBeginsAtTheFrameWhoseEnergyJumps) {
    EstimadorFrequencia estimador(kTaxa, kDegrau);
    const std::vector<double> x = Som(3.0).ruido(0.3).corda(110.0, 1.0, 40.0).corda(110.0, 2.0, 100.0).capturado();
    std::size_t feito = 0;
    auto ate = [&](double segundos) {
        const std::size_t fim = static_cast<std::size_t>(segundos * kTaxa);
        estimador.acrescentar(x.data() + feito, static_cast<int>(fim - feito));
        feito = fim;
        return estimador.amostrasDesdeInicio();
    };
    auto quadro = [](double segundos) {  // start of the 256-sample frame holding that moment
        return std::int64_t(segundos * kTaxa) / 256 * 256;
    };
    // Faint noise alone starts nothing: the note is counted from the start.
    EXPECT_EQ(ate(1.0), std::int64_t(1.0 * kTaxa));
    // The pluck's frame starts the note.
    EXPECT_EQ(ate(1.3), std::int64_t(1.3 * kTaxa) - quadro(1.0));
    // The string fading on starts nothing; a louder pluck on the ringing string does.
    EXPECT_EQ(ate(2.0), std::int64_t(2.0 * kTaxa) - quadro(1.0));
    EXPECT_EQ(ate(2.1), std::int64_t(2.1 * kTaxa) - quadro(2.0));
    estimador.reiniciar();
    EXPECT_EQ(estimador.amostrasDesdeInicio(), 0);
    EXPECT_FALSE(estimador.estimar(110.0));
}

// However many samples come at once (more than the history holds), the
// estimator hears what it hears block by block.
TEST(EstimadorFrequencia, ManySamplesAtOnceAreHeardAsBlockByBlock) {
    const std::vector<double> x = Som(4.0).ruido(0.3).corda(110.0, 1.0, 40.0).corda(110.0, 2.5, 100.0).capturado();
    EstimadorFrequencia deUmaVez(kTaxa, kDegrau), porBlocos(kTaxa, kDegrau);
    deUmaVez.acrescentar(x.data(), static_cast<int>(x.size()));
    for (std::size_t de = 0; de < x.size(); de += kBloco)
        porBlocos.acrescentar(x.data() + de, static_cast<int>(std::min<std::size_t>(kBloco, x.size() - de)));
    EXPECT_EQ(deUmaVez.inicioNota(), porBlocos.inicioNota());
    const auto a = deUmaVez.estimar(110.0), b = porBlocos.estimar(110.0);
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(a->hertz, b->hertz);
}

TEST(EstimadorFrequencia, SteadyTonesReadToAHundredthOfACent) {
    const double borda = (163 + 0.5) * kTaxa / 16384;  // between two of the analyser's bins
    for (const double hz : {hzDaNota(28) * 1.003, borda, hzDaNota(55), hzDaNota(67) * 0.995}) {
        const auto leituras = ler(Som(2.0).corda(hz, 0.0, 50.0, 0.0).ruido(0.4), hz * 1.01);
        ASSERT_TRUE(leituras.back()) << hz;
        EXPECT_NEAR(cents(leituras.back()->hertz, hz), 0.0, 0.01) << hz;
        EXPECT_NEAR(leituras.back()->cents, cents(hz, hz * 1.01), 0.01) << hz;
        // The first block already holds 4069 samples of the tone.
        EXPECT_TRUE(leituras.front()) << hz;
    }
}

TEST(EstimadorFrequencia, NoReadingRatherThanAWrongOne) {
    const double a2 = hzDaNota(45), b1 = hzDaNota(35);
    struct Caso {
        const char* nome;
        Som som;
        double alvo;
    } casos[] = {
        {"silence", Som(3.0), a2},
        {"noise", Som(3.0).ruido(20.0), a2},
        {"steady 60 Hz hum near B1", Som(3.0).linha(60.0, 20.0).linha(120.0, 8.0).ruido(0.4), b1},
        {"a string under a capture step", Som(3.0).corda(a2, 0.2, 0.4, 0.0).ruido(0.05), a2},
        {"a string a fourth away", Som(3.0).corda(hzDaNota(50), 0.2, 40.0).ruido(0.4), a2},
    };
    for (const Caso& c : casos) {
        int blocos = 0;
        for (const auto& l : ler(c.som, c.alvo)) {
            EXPECT_FALSE(l) << c.nome << ", block " << blocos << ": " << l->hertz << " Hz";
            ++blocos;
        }
    }
}

// A string whose series is not the target's never reads as the target's
// string: one an octave or a fifth above or below it, however many of its
// partials fall on the target's.
TEST(EstimadorFrequencia, AnotherSeriesIsNeverReadAsTheTargetsString) {
    const double a2 = hzDaNota(45);
    const struct {
        const char* nome;
        double fator;
    } casos[] = {{"an octave above", 2.0}, {"an octave below", 0.5}, {"a fifth above", 1.5}, {"a fifth below", 2.0 / 3.0}};
    for (const auto& c : casos) {
        int blocos = 0;
        for (const auto& l : ler(Som(3.0).serie(a2 * c.fator, 0.2, 40.0, 12).ruido(0.4), a2)) {
            EXPECT_FALSE(l) << c.nome << ", block " << blocos << ": " << l->hertz << " Hz";
            ++blocos;
        }
    }
    // The target's own series, its fundamental 30 dB down as through a
    // small microphone, reads from the rest of it.
    const auto leituras = ler(Som(3.0).serie(a2 * 1.002, 0.2, 40.0, 12, 30.0).ruido(0.4), a2);
    ASSERT_TRUE(leituras.back());
    EXPECT_NEAR(cents(leituras.back()->hertz, a2 * 1.002 * std::sqrt(1.0 + 1e-4)), 0.0, 0.1);
}

// Rounding to 8 bits pulls a faint tone that little noise dithers: where
// such a tone reads at all, it reads within half a cent.
TEST(EstimadorFrequencia, FaintTonesReadRightOrNotAtAll) {
    const double a2 = hzDaNota(45);
    for (const double degraus : {0.8, 1.2, 2.0})
        for (const auto& l : ler(Som(3.0).corda(a2, 0.2, degraus, 0.0).ruido(0.05), a2))
            if (l) {
                EXPECT_NEAR(l->cents, 0.0, 0.5) << degraus << " steps";
            }
}

// A G1 0.7 Hz from 50 Hz hum heard for 2 s before: about a bin apart, its
// fundamental merges with the hum and must not count; its second partial,
// clear of the hum's 100 Hz line, may still read it, but only right.
TEST(EstimadorFrequencia, AStringMergedWithHumReadsOnlyFromItsClearPartials) {
    const Som som = Som(4.0).linha(50.0, 15.0).linha(100.0, 6.0).corda(49.3, 2.0, 40.0).ruido(0.4);
    int blocos = 0;
    for (const auto& l : ler(som, hzDaNota(31))) {
        if (l) {
            EXPECT_GE(blocos * kBloco, 2 * kTaxa) << "hum alone read at block " << blocos;
            EXPECT_NEAR(cents(l->hertz, 49.3), 0.0, 1.0) << "block " << blocos;
        }
        ++blocos;
    }
}

// Hum sits exactly on a mains harmonic with a steady level; a string there
// fades. A steady line reads as nothing, a plucked string reads, and a
// string next to hum reads once the hum is far enough off to leak nothing.
TEST(EstimadorFrequencia, HumIsToldFromAStringByItsSteadyLevel) {
    const double a2s = hzDaNota(46);  // A#2, 116.5 Hz: 120 Hz lies 51 cents up
    auto ultima = [](const Som& som, double alvo) { return ler(som, alvo).back(); };
    EXPECT_FALSE(ultima(Som(3.0).linha(120.0, 10.0).ruido(0.4), a2s));
    const auto corda = ultima(Som(3.0).corda(120.0, 0.5, 40.0, 8.0).ruido(0.4), a2s);
    ASSERT_TRUE(corda);
    EXPECT_NEAR(corda->hertz, 120.0, 0.001);
    const auto junto = ultima(Som(3.0).linha(120.0, 10.0).corda(116.0, 1.2, 8.0).ruido(0.4), a2s);
    ASSERT_TRUE(junto);
    EXPECT_NEAR(cents(junto->hertz, 116.0), 0.0, 0.2);
}

}  // namespace
