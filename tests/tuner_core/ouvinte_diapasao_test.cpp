// Taking the concert pitch from an instrument, on samples made here in the
// recorder's units (one 8-bit step is 64), fed block by block as captured.

#include "tuner/core/ouvinte_diapasao.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr double kTaxa = 11025.0;
constexpr double kDegrau = 64.0;
constexpr int kBloco = 4069;

Diapasao em(double hertz) { return Diapasao::deHertz(hertz).value(); }

// `segundos` of a tone whose frequency at time t is hz(t), 40 steps high with
// an octave `oitava` as strong, from `inicio` to `fim` s, over a little noise, rounded to
// 8-bit steps.
std::vector<double> tom(double segundos, const std::function<double(double)>& hz, double inicio = 0.0,
                        double fim = 1e9, double oitava = 0.3) {
    std::mt19937 gerador(7);
    std::normal_distribution<double> ruido(0.0, 0.4 * kDegrau);
    std::vector<double> x(static_cast<std::size_t>(segundos * kTaxa));
    double fase = 0.0;
    for (std::size_t j = 0; j < x.size(); ++j) {
        const double t = double(j) / kTaxa;
        double v = ruido(gerador);
        if (t >= inicio && t < fim) {
            fase += 2 * std::numbers::pi * hz(t) / kTaxa;
            v += 40 * kDegrau * (std::sin(fase) + oitava * std::sin(2 * fase + 1.0));
        }
        x[j] = std::round(v / kDegrau) * kDegrau;
    }
    return x;
}

std::vector<double> estavel(double segundos, double hz, double inicio = 0.0, double fim = 1e9) {
    return tom(segundos, [hz](double) { return hz; }, inicio, fim);
}

// Feeds `x` in recorder blocks until the listening ends; the blocks taken.
int ouvir(OuvinteDiapasao& ouvinte, const std::vector<double>& x) {
    int blocos = 0;
    for (std::size_t de = 0; de < x.size() && !ouvinte.terminado(); de += kBloco, ++blocos)
        ouvinte.acrescentar(x.data() + de, static_cast<int>(std::min<std::size_t>(kBloco, x.size() - de)));
    return blocos;
}

TEST(OuvinteDiapasao, SteadyNoteGivesThePitchThatTunesIt) {
    struct {
        const char* caso;
        double atual;  // pitch the note is named at
        double hz;
        int nota;
        double diapasao;
    } casos[] = {
        {"A4 at 443", 440.0, 443.0, 69, 443.0},
        {"C4 at A4 = 441.5", 440.0, 441.5 * std::exp2(-9.0 / 12.0), 60, 441.5},
        {"E2 at A4 = 432", 440.0, 432.0 * std::exp2(-29.0 / 12.0), 40, 432.0},
        {"E6 at A4 = 438.2", 440.0, 438.2 * std::exp2(19.0 / 12.0), 88, 438.2},
        {"G#4 heard at 415: an A a semitone low", 440.0, 415.0, 68, 439.7},
        {"the same A named at 415", 415.0, 415.0, 69, 415.0},
    };
    for (const auto& c : casos) {
        OuvinteDiapasao ouvinte(kTaxa, kDegrau, em(c.atual));
        const int blocos = ouvir(ouvinte, estavel(3.5, c.hz));
        ASSERT_TRUE(ouvinte.terminado()) << c.caso;
        const ResultadoDiapasao& r = *ouvinte.resultado();
        ASSERT_EQ(r.tipo, ResultadoDiapasao::Tipo::encontrado) << c.caso;
        EXPECT_EQ(r.nota, c.nota) << c.caso;
        EXPECT_NEAR(r.hertz, c.hz, c.hz * 0.1 / 1200) << c.caso;
        EXPECT_EQ(r.diapasao, em(c.diapasao)) << c.caso;
        EXPECT_DOUBLE_EQ(r.hertzDiapasao, c.diapasao) << c.caso;
        // Held 1 s from the first reading: done well before the 3 s are up.
        EXPECT_LE(blocos, 6) << c.caso;
        EXPECT_EQ(ouvinte.progresso(), 1.0);
    }
}

TEST(OuvinteDiapasao, WithoutASteadyNoteItEndsAtThreeSecondsWithNone) {
    struct {
        const char* caso;
        std::vector<double> som;
    } casos[] = {
        {"silence", std::vector<double>(static_cast<std::size_t>(4 * kTaxa), 0.0)},
        {"gliding 3 cents a second", tom(4.0, [](double t) { return 220.0 * std::exp2(3.0 * t / 1200.0); })},
        {"steady only from 2.5 s", estavel(4.0, 220.0, 2.5)},
        {"gone after 0.9 s", estavel(4.0, 220.0, 0.0, 0.9)},
        {"below E2, no partial above", tom(4.0, [](double) { return 70.0; }, 0.0, 1e9, 0.0)},
        {"above E6", estavel(4.0, 1500.0)},
    };
    for (const auto& c : casos) {
        OuvinteDiapasao ouvinte(kTaxa, kDegrau, Diapasao());
        double progresso = 0.0;
        std::size_t de = 0;
        for (; de < c.som.size() && !ouvinte.terminado(); de += kBloco) {
            ouvinte.acrescentar(c.som.data() + de, kBloco);
            EXPECT_GT(ouvinte.progresso(), progresso) << c.caso;
            progresso = ouvinte.progresso();
        }
        ASSERT_TRUE(ouvinte.terminado()) << c.caso;
        EXPECT_EQ(ouvinte.resultado()->tipo, ResultadoDiapasao::Tipo::semNota) << c.caso;
        EXPECT_FALSE(ouvinte.resultado()->diapasao) << c.caso;
        // Ends with the block that reaches 3 s: the 9th.
        EXPECT_EQ(de, std::size_t(9 * kBloco)) << c.caso;
    }
}

// A note that asks for a pitch outside 400..480 Hz is named, and refused.
TEST(OuvinteDiapasao, PitchOutsideTheRangeIsNamedAndRefused) {
    OuvinteDiapasao ouvinte(kTaxa, kDegrau, em(400.0));
    ouvir(ouvinte, estavel(3.5, 395.0));
    ASSERT_TRUE(ouvinte.terminado());
    const ResultadoDiapasao& r = *ouvinte.resultado();
    EXPECT_EQ(r.tipo, ResultadoDiapasao::Tipo::foraDaFaixa);
    EXPECT_EQ(r.nota, 69);
    EXPECT_DOUBLE_EQ(r.hertzDiapasao, 395.0);
    EXPECT_FALSE(r.diapasao);
}

}  // namespace
