// Telling which string or note sounds, on sound made here: the string whose
// series grew at the onset wins over strings ringing on and over strings that
// merely share its partials; nothing changes between onsets; the chromatic
// note is the nearest one, never an octave off, and follows a string tuned
// far.

#include "tests/tuner_core/som_sintetico.h"
#include "tuner/core/seletor_corda.h"
#include "tuner/core/seletor_nota.h"
#include "tunings/modo_afinacao.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace som_sintetico;

constexpr int kTick = 551;  // samples between ticks: 50 ms

const std::vector<int> kViolao = {40, 45, 50, 55, 59, 64};

struct Escolha {
    double segundos;
    int valor;
};

// Feeds `som` tick by tick to an estimator listening for notes; every
// choice the selector makes, with the time it was made.
template <typename Seletor>
std::vector<Escolha> escolhas(const Som& som, Seletor& seletor) {
    EstimadorFrequencia estimador(kTaxa, kDegrau);
    const std::vector<double> x = som.capturado();
    std::vector<Escolha> r;
    for (std::size_t de = 0; de < x.size(); de += kTick) {
        const int n = static_cast<int>(std::min<std::size_t>(kTick, x.size() - de));
        estimador.acrescentar(x.data() + de, n);
        if (const std::optional<int> e = seletor.avaliar(estimador)) r.push_back({double(de + n) / kTaxa, *e});
    }
    return r;
}

std::vector<Escolha> cordasEscolhidas(const Som& som, const std::vector<int>& notas) {
    SeletorCorda seletor(kTaxa);
    std::vector<double> alvos;
    for (const int nota : notas) alvos.push_back(hzDaNota(nota));
    seletor.definirAlvos(alvos);
    return escolhas(som, seletor);
}

TEST(SeletorCorda, PicksThePluckedStringOverStringsRingingOnAndStringsSharingItsPartials) {
    struct Caso {
        const char* nome;
        int tocada;               // index into kViolao
        std::vector<int> soando;  // indexes ringing on from before, 20 dB down
    };
    // A low E's 3rd and 4th partials are B3 and E4; an A's 3rd is E4 too.
    const Caso casos[] = {
        {"low E alone", 0, {}},
        {"low E over B3 and high E", 0, {4, 5}},
        {"B3 over the low E", 4, {0}},
        {"high E over the low E and A", 5, {0, 1}},
        {"A over the high E", 1, {5}},
        {"G over everything else", 3, {0, 1, 2, 4, 5}},
    };
    for (const Caso& c : casos) {
        Som som(2.0);
        for (const int k : c.soando) som.serie(hzDaNota(kViolao[std::size_t(k)]) * 1.002, 0.0, 4.0, 12);
        som.serie(hzDaNota(kViolao[std::size_t(c.tocada)]) * std::exp2(-20.0 / 1200.0), 1.0, 40.0, 12);
        som.ruido(0.3);
        const std::vector<Escolha> r = cordasEscolhidas(som, kViolao);
        // Whatever rang before the pluck may be picked at the start; the
        // pluck at 1 s decides within 0.3 s, once.
        std::vector<Escolha> depois;
        for (const Escolha& e : r)
            if (e.segundos > 1.0) depois.push_back(e);
        ASSERT_EQ(depois.size(), 1u) << c.nome;
        EXPECT_EQ(depois[0].valor, c.tocada) << c.nome;
        EXPECT_LE(depois[0].segundos, 1.3) << c.nome;
    }
}

TEST(SeletorCorda, ANoteOfNoStringAndSilenceSelectNothing) {
    Som som(4.0);
    som.serie(hzDaNota(43), 0.5, 40.0, 12);  // G2: two semitones from the low E, three from A
    EXPECT_TRUE(cordasEscolhidas(som, kViolao).empty());
    EXPECT_TRUE(cordasEscolhidas(Som(3.0).ruido(0.3), kViolao).empty());
}

TEST(SeletorCorda, ChoosesOncePerPluckHoweverLongTheStringRings) {
    Som som(8.0);
    som.serie(hzDaNota(50), 0.5, 40.0, 12).serie(hzDaNota(45), 5.0, 40.0, 12);
    const std::vector<Escolha> r = cordasEscolhidas(som, kViolao);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].valor, 2);
    EXPECT_EQ(r[1].valor, 1);
    EXPECT_GT(r[1].segundos, 5.0);
}

TEST(SeletorNota, NamesTheNearestNoteNeverAnOctaveOff) {
    struct Caso {
        int nota;
        double desvio;      // cents
        double primeiroDb;  // the fundamental this much down (a small speaker, a laptop's microphone)
    };
    const Caso casos[] = {{36, 0.0, 0.0}, {40, 30.0, 20.0}, {45, -35.0, 0.0}, {57, 10.0, 12.0},
                          {64, -20.0, 0.0}, {76, 25.0, 0.0}, {84, 0.0, 0.0}};
    for (const Caso& c : casos) {
        Som som(2.0);
        som.serie(hzDaNota(c.nota) * std::exp2(c.desvio / 1200.0), 0.5, 40.0, 10, c.primeiroDb);
        SeletorNota seletor(kTaxa);
        const std::vector<Escolha> r = escolhas(som, seletor);
        ASSERT_FALSE(r.empty()) << c.nota;
        EXPECT_EQ(r[0].valor, c.nota) << c.nota;
        EXPECT_LE(r[0].segundos, 0.8) << c.nota;
        EXPECT_EQ(seletor.nota(), c.nota);
    }
}

TEST(SeletorNota, APureToneIsItsOwnNote) {
    for (const int nota : {42, 54, 69}) {
        Som som(1.5);
        const double hz = hzDaNota(nota) * std::exp2(7.0 / 1200.0);
        for (std::size_t j = std::size_t(0.3 * kTaxa); j < som.x.size(); ++j)
            som.x[j] += 40.0 * kDegrau * std::sin(2 * std::numbers::pi * hz * double(j) / kTaxa);
        SeletorNota seletor(kTaxa);
        escolhas(som, seletor);
        EXPECT_EQ(seletor.nota(), nota);
    }
}

TEST(SeletorNota, AReadingFarFromItsNoteMovesToTheNearestAndSilenceKeepsIt) {
    SeletorNota seletor(kTaxa);
    Som som(1.5);
    som.serie(hzDaNota(45), 0.2, 40.0, 10);
    ASSERT_FALSE(escolhas(som, seletor).empty());
    ASSERT_EQ(seletor.nota(), 45);
    const double alvo = seletor.alvo(45);
    EXPECT_FALSE(seletor.acompanhar(LeituraPrecisa{alvo * std::exp2(55.0 / 1200.0), 55.0, 0.5}));
    EXPECT_EQ(seletor.acompanhar(LeituraPrecisa{alvo * std::exp2(70.0 / 1200.0), 70.0, 0.5}), 46);
    EXPECT_EQ(seletor.acompanhar(std::nullopt), std::nullopt);
    EXPECT_EQ(seletor.nota(), 46);
}

TEST(ModoAfinacao, ReadsTheSettingsWordsForgivinglyAndCycles) {
    EXPECT_EQ(modo_afinacao::deTexto("auto"), ModoAfinacao::automatico);
    EXPECT_EQ(modo_afinacao::deTexto("Cromatico"), ModoAfinacao::cromatico);
    EXPECT_EQ(modo_afinacao::deTexto("CORDAS"), ModoAfinacao::cordas);
    EXPECT_EQ(modo_afinacao::deTexto("Todas"), ModoAfinacao::todas);
    EXPECT_EQ(modo_afinacao::deTexto("chromatic"), std::nullopt);
    EXPECT_EQ(modo_afinacao::deTexto(""), std::nullopt);
    ModoAfinacao m = ModoAfinacao::cordas;
    for (const ModoAfinacao esperado : {ModoAfinacao::automatico, ModoAfinacao::cromatico, ModoAfinacao::todas, ModoAfinacao::cordas}) {
        m = modo_afinacao::seguinte(m);
        EXPECT_EQ(m, esperado);
    }
}

}  // namespace
