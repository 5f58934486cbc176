// The partial-series model: what a fit of f_n = n f0 sqrt(1 + B n^2) makes
// of partials as a string gives them, and of partials it must not trust.

#include "tuner/core/serie_parciais.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using serie_parciais::Parcial;

double cents(double hz, double ref) { return 1200.0 * std::log2(hz / ref); }

std::vector<Parcial> serie(double f0, double rigidez, std::initializer_list<int> numeros, double desvioCents = 0.01) {
    std::vector<Parcial> p;
    for (const int n : numeros) {
        const double hz = serie_parciais::frequencia(f0, rigidez, n);
        p.push_back({n, hz, hz * desvioCents / 1731.234});
    }
    return p;
}

// A stiff string's series gives back its fundamental f_1 = f0 sqrt(1 + B),
// with its stiffness, whether or not its own first partial was heard.
TEST(SerieParciais, AStiffStringsSeriesGivesItsFundamentalWithOrWithoutTheFirstPartial) {
    struct Caso {
        const char* nome;
        double f0, rigidez;
        std::initializer_list<int> numeros;
    } casos[] = {
        {"low E, all partials", 82.4, 1e-4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"low E through a laptop microphone", 82.4, 1e-4, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"bass E1, stiff", 41.2, 5e-4, {2, 3, 4, 6, 8, 9, 12}},
        {"a plain top string", 329.6, 3e-5, {1, 2, 3, 4}},
    };
    for (const Caso& c : casos) {
        const auto ajuste = serie_parciais::ajustar(serie(c.f0, c.rigidez, c.numeros));
        ASSERT_TRUE(ajuste) << c.nome;
        const double f1 = serie_parciais::frequencia(c.f0, c.rigidez, 1);
        EXPECT_NEAR(cents(ajuste->fundamental, f1), 0.0, 0.01) << c.nome;
        EXPECT_NEAR(ajuste->rigidez, c.rigidez, 0.05 * c.rigidez) << c.nome;
        // Sure enough to read, and never surer than the fit is right.
        const double incerteza = ajuste->incertezaHz / f1 * 1731.234;
        EXPECT_LT(incerteza, 1.0) << c.nome;
        EXPECT_GE(incerteza, std::fabs(cents(ajuste->fundamental, f1))) << c.nome;
        EXPECT_EQ(ajuste->usados, int(c.numeros.size())) << c.nome;
    }
}

// Another string's line among the partials is weighted out, as is one that
// would need a string stiffer than any; partials running flat leave B at 0.
TEST(SerieParciais, PartialsOffTheLawCountForLittleAndShowInTheUncertainty) {
    std::vector<Parcial> p = serie(110.0, 1e-4, {1, 2, 3, 4, 5, 6});
    p[3].hertz *= std::exp2(30.0 / 1200.0);  // the 4th 30 cents sharp: a neighbour's line
    const auto ajuste = serie_parciais::ajustar(p);
    ASSERT_TRUE(ajuste);
    EXPECT_NEAR(cents(ajuste->fundamental, serie_parciais::frequencia(110.0, 1e-4, 1)), 0.0, 0.02);
    EXPECT_EQ(ajuste->usados, 5);

    // The 3rd would need B = 4e-3: a line of the capture's own distortion.
    const std::vector<Parcial> rigidas = {{1, 111.0, 1e-3}, {3, 339.0, 0.03}};
    const auto limitado = serie_parciais::ajustar(rigidas);
    ASSERT_TRUE(limitado);
    EXPECT_LE(limitado->rigidez, serie_parciais::kRigidezMaxima + 1e-12);
    EXPECT_NEAR(limitado->fundamental, 111.0, 0.001);
    EXPECT_EQ(limitado->usados, 1);

    const std::vector<Parcial> bemolizadas = {{1, 100.0, 1e-3}, {2, 199.0, 1e-3}, {3, 297.0, 1e-3}};
    const auto plano = serie_parciais::ajustar(bemolizadas);
    if (plano) EXPECT_EQ(plano->rigidez, 0.0);
}

// Up the series: the fit says where the next partial lies and how sure it is.
TEST(SerieParciais, TheFitPredictsTheNextPartial) {
    serie_parciais::Previsao previsao;
    const auto ajuste = serie_parciais::ajustar(serie(82.4, 2e-4, {1, 2, 3, 4, 5}), 9, previsao);
    ASSERT_TRUE(ajuste);
    EXPECT_NEAR(previsao.hertz, serie_parciais::frequencia(82.4, 2e-4, 9), 0.05);
    EXPECT_GT(previsao.desvioHz, 0.0);
    EXPECT_LT(previsao.desvioHz, 2.0);  // well inside the 82 Hz between partials
    EXPECT_FALSE(serie_parciais::ajustar({}));
    EXPECT_FALSE(serie_parciais::ajustar({{0, 100.0, 0.1}}));
}

}  // namespace
