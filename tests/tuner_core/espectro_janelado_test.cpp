// The numerical core of the precise reading: the peak of a Hann-windowed
// partial, found on the exact spectrum, and the spread noise gives it.

#include "tuner/core/espectro_janelado.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kDoisPi = 2.0 * std::numbers::pi;

// A partial at `omega` rad/sample decaying `decaimentoDb` over n samples,
// plus an octave partial of half its level, as a plucked string gives.
std::vector<double> parcial(int n, double omega, double decaimentoDb, double fase = 0.4) {
    std::vector<double> x(static_cast<std::size_t>(n));
    const double a = std::log(10.0) * decaimentoDb / 20.0 / n;
    for (int j = 0; j < n; ++j)
        x[std::size_t(j)] = std::exp(-a * j) * (1000.0 * std::cos(omega * j + fase) + 500.0 * std::cos(2 * omega * j));
    return x;
}

TEST(EspectroJanelado, NewtonFindsADecayingPartialExactlyFromHalfABinAway) {
    struct Caso {
        int n;
        double bins;          // the partial's frequency, in resolution bins of n
        double decaimentoDb;  // over the window
    } casos[] = {{2048, 7.6, 0}, {4096, 30.25, 20}, {8192, 100.5, 40}, {16384, 583.37, 6}, {5000, 42.9, 30}};
    for (const Caso& c : casos) {
        const double resolucao = kDoisPi / c.n;
        const double verdade = c.bins * resolucao;
        std::vector<double> y(static_cast<std::size_t>(c.n));
        JanelaHann janela;
        janela.aplicar(parcial(c.n, verdade, c.decaimentoDb).data(), c.n, y.data());
        for (const double inicio : {-0.45, 0.0, 0.45}) {
            double omega = verdade + inicio * resolucao;
            PontoEspectral ponto;
            ASSERT_TRUE(refinarPico(y.data(), c.n, omega, ponto)) << c.n << " " << inicio;
            // A real signal's mirror image and the octave leak a little; far
            // below a thousandth of a bin.
            EXPECT_NEAR((omega - verdade) / resolucao, 0.0, 1e-4) << c.n << " bins " << c.bins << " from " << inicio;
            EXPECT_LT(ponto.segunda, 0.0);
        }
    }
}

TEST(EspectroJanelado, NoPeakMeansNoConvergence) {
    const int n = 4096;
    std::vector<double> y(n), silencio(n, 0.0);
    JanelaHann janela;
    janela.aplicar(silencio.data(), n, y.data());
    double omega = 0.1;
    PontoEspectral ponto;
    EXPECT_FALSE(refinarPico(y.data(), n, omega, ponto));
    // Two bins down the flank of a partial the peak lies outside the
    // resolution bin the search began in.
    const double verdade = 40.0 * kDoisPi / n;
    janela.aplicar(parcial(n, verdade, 0).data(), n, y.data());
    omega = verdade + 2.0 * kDoisPi / n;
    EXPECT_FALSE(refinarPico(y.data(), n, omega, ponto));
}

TEST(EspectroJanelado, WindowRemovesTheMeanAndIsSymmetric) {
    const int n = 1001;
    std::vector<double> x(n, 7.0), y(n);
    JanelaHann janela;
    const double soma = janela.aplicar(x.data(), n, y.data());
    EXPECT_NEAR(soma, (n + 1) / 2.0, 1e-9);  // sum of a symmetric Hann window of n without zeros
    for (double v : y) EXPECT_NEAR(v, 0.0, 1e-12);
    for (int j = 0; j < n; ++j) x[std::size_t(j)] = j % 2 ? 1.0 : -1.0;
    janela.aplicar(x.data(), n, y.data());
    for (int j = 0; j < n / 2; ++j)
        EXPECT_NEAR(std::fabs(y[std::size_t(j)]), std::fabs(y[std::size_t(n - 1 - j)]), 1e-12);
}

// desvioPico is what decides whether noise leaves a reading its tenth of a
// cent: it must match the spread that noise really gives, steady or fading.
TEST(EspectroJanelado, PredictedSpreadMatchesTheSpreadNoiseGives) {
    const int n = 4096, ensaios = 300;
    const double sigma = 150.0;
    for (const double decaimentoDb : {0.0, 30.0}) {
        const double verdade = 73.3 * kDoisPi / n;
        const std::vector<double> limpo = parcial(n, verdade, decaimentoDb);
        std::mt19937 gerador(7);
        std::normal_distribution<double> ruido(0.0, sigma);
        JanelaHann janela;
        std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
        double pesosQuadrados = 0.0;
        for (int j = 0; j < n; ++j) {
            const double p = 0.5 - 0.5 * std::cos(kDoisPi * (j + 1) / (n + 1));
            pesosQuadrados += p * p;
        }
        double somaQuadrados = 0.0, previsto = 0.0;
        for (int e = 0; e < ensaios; ++e) {
            for (int j = 0; j < n; ++j) x[std::size_t(j)] = limpo[std::size_t(j)] + ruido(gerador);
            janela.aplicar(x.data(), n, y.data());
            double omega = verdade;
            PontoEspectral ponto;
            ASSERT_TRUE(refinarPico(y.data(), n, omega, ponto));
            somaQuadrados += (omega - verdade) * (omega - verdade);
            // White noise of variance sigma^2 puts sigma^2 sum w^2 in each bin of |X|^2.
            previsto += janela.desvioPico(ponto, sigma * sigma * pesosQuadrados) / ensaios;
        }
        const double medido = std::sqrt(somaQuadrados / ensaios);
        EXPECT_NEAR(medido / previsto, 1.0, 0.15) << "decay " << decaimentoDb << " dB";
    }
}

}  // namespace
