// Every string read at once from a strum: stiff strings whose partials lie
// on one another's (a low E's 4th on E4, an A's 3rd near it), a string
// whose fundamental is weak, strings that were not played, and silence.

#include "tests/tuner_core/som_sintetico.h"
#include "tuner/core/estimador_frequencia.h"
#include "tuner/core/leitor_todas_cordas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace som_sintetico;

const std::vector<int> kViolao = {40, 45, 50, 55, 59, 64};
const std::vector<int> kBaixo = {28, 33, 38, 43};
const std::vector<int> kDadgad = {38, 45, 50, 55, 57, 62};

struct Corda {
    int nota = 0;
    double cents = 0.0;      // off its note
    double primeiroDb = 0.0;  // its fundamental this much weaker
};

// The fundamental of Som::serie at `hz` (B = 1e-4).
double fundamental(double hz) { return hz * std::sqrt(1.0 + 1e-4); }

// The fundamental of `corda` as strum plays it.
double verdadeDe(const Corda& corda) { return fundamental(hzDaNota(corda.nota) * std::exp2(corda.cents / 1200.0)); }

// How many of `leituras` read, each expected within a cent of `verdade`.
int lidasDentroDeUmCent(const std::vector<std::optional<double>>& leituras, double verdade, const std::string& onde) {
    int lidas = 0;
    for (const auto& l : leituras) {
        if (!l) continue;
        ++lidas;
        EXPECT_NEAR(cents(*l, verdade), 0.0, 1.0) << onde;
    }
    return lidas;
}

// Per string of `notas`, every reading of the ticks (20 a second) from
// `de` to `ate` seconds; a tick with none of a string leaves a nullopt.
std::vector<std::vector<std::optional<double>>> ler(const Som& som, const std::vector<int>& notas, double de, double ate) {
    EstimadorFrequencia estimador(kTaxa, kDegrau);
    LeitorTodasCordas leitor(kTaxa, kDegrau);
    std::vector<double> alvos;
    for (const int nota : notas) alvos.push_back(hzDaNota(nota));
    leitor.definirAlvos(alvos);
    std::vector<std::vector<std::optional<double>>> leituras(notas.size());
    const std::vector<double> x = som.capturado();
    constexpr int kTique = 551;
    for (std::size_t i = 0; i + kTique <= x.size(); i += kTique) {
        estimador.acrescentar(x.data() + i, kTique);
        const auto& agora = leitor.ler(estimador);
        const double t = double(i + kTique) / kTaxa;
        if (t < de || t > ate) continue;
        for (std::size_t c = 0; c < notas.size(); ++c)
            leituras[c].push_back(agora[c] ? std::optional<double>(agora[c]->hertz) : std::nullopt);
    }
    return leituras;
}

Som strum(const std::vector<Corda>& cordas, double segundos = 3.5) {
    Som som(segundos);
    double inicio = 0.5;
    for (const Corda& c : cordas) {
        som.serie(hzDaNota(c.nota) * std::exp2(c.cents / 1200.0), inicio, 6.0, 16, c.primeiroDb);
        inicio += 0.015;
    }
    som.ruido(0.3);
    return som;
}

// Every reading within a cent, from 0.8 s after the strum, and most ticks
// read where each string's fundamental or 2nd partial lies clear of the
// others' partials. In tune, B3 and E4 lie on the low E's and the A's
// partials (E4 = 4 x E2 = 3 x A2 within 2 cents): they may read none there,
// never wrongly.
TEST(LeitorTodasCordas, ReadsEveryStringOfAStrumWhoseStringsShareTheirPartials) {
    const struct {
        const char* nome;
        std::vector<int> notas;
        std::vector<Corda> cordas;
        std::size_t claras;  // strings from the first that must read on most ticks
    } casos[] = {
        {"guitar", kViolao, {{40, 10}, {45, 12}, {50, 5}, {55, -5}, {59, -15}, {64, -6}}, 6},
        {"guitar in tune", kViolao, {{40, 0}, {45, 0}, {50, 0}, {55, 0}, {59, 0}, {64, 0}}, 4},
        {"weak low E", kViolao, {{40, 5, 25.0}, {45, 8}, {50, 9}, {55, -14}, {59, -12}, {64, -9}}, 6},
        {"bass", kBaixo, {{28, -9}, {33, 6}, {38, 12}, {43, -4}}, 4},
        {"bass, weak fundamentals", kBaixo, {{28, 3, 25.0}, {33, -6, 25.0}, {38, 8, 20.0}, {43, 5, 10.0}}, 4},
    };
    for (const auto& caso : casos) {
        const auto leituras = ler(strum(caso.cordas), caso.notas, 1.3, 3.5);
        for (std::size_t c = 0; c < caso.cordas.size(); ++c) {
            const std::string onde = std::string(caso.nome) + " string " + std::to_string(c);
            const int lidas = lidasDentroDeUmCent(leituras[c], verdadeDe(caso.cordas[c]), onde);
            if (c < caso.claras) {
                EXPECT_GE(lidas, 0.9 * double(leituras[c].size())) << caso.nome << " string " << c;
            }
        }
    }
}

// B3 and E4 some 3 resolution bins (2 Hz) above the low E's 3rd and 4th
// partials and standing well over them: they are heard apart, and read.
TEST(LeitorTodasCordas, ReadsAStringWhoseFundamentalStandsOutCloseToALowerStringsPartial) {
    const std::vector<Corda> cordas = {{40, 0}, {45, -10}, {50, 3}, {55, -4}, {59, 17}, {64, 12}};
    const auto leituras = ler(strum(cordas), kViolao, 2.0, 3.5);
    for (std::size_t c = 0; c < cordas.size(); ++c) {
        const int lidas = lidasDentroDeUmCent(leituras[c], verdadeDe(cordas[c]), "string " + std::to_string(c));
        EXPECT_GE(lidas, 0.9 * double(leituras[c].size())) << "string " << c;
    }
}

// B3 in tune, its partials on the low E's 3rd, 6th, 9th..., but struck far
// harder than the low E: its lines stand far over what the low E lends
// them, and it reads; E4, on the low E's 4th, was not played and reads none.
TEST(LeitorTodasCordas, ReadsAStringInTuneOverALowerStringsPartialsWhereItStandsFarOverThem) {
    Som som(3.5);
    som.serie(hzDaNota(40), 0.5, 2.0, 16).serie(hzDaNota(59), 0.52, 8.0, 16).ruido(0.3);
    const auto leituras = ler(som, kViolao, 1.3, 3.5);
    EXPECT_GE(lidasDentroDeUmCent(leituras[4], fundamental(hzDaNota(59)), "B3"), 0.9 * double(leituras[4].size()));
    for (const auto& l : leituras[5]) EXPECT_FALSE(l.has_value());
}

TEST(LeitorTodasCordas, StringsNotPlayedReadNoneThoughOthersPartialsLieOnThem) {
    // A low E alone (its 3rd and 4th on B3 and E4), with its fundamental
    // strong or weak; the four low strings without the top two; the low E
    // and A (the A's 3rd near E4).
    const struct {
        const char* nome;
        std::vector<Corda> cordas;
    } casos[] = {
        {"low E", {{40, 3}}},
        {"low E, weak fundamental", {{40, 3, 25.0}}},
        {"four low strings", {{40, -5}, {45, 8}, {50, -2}, {55, 6}}},
        {"E and A", {{40, 0}, {45, 0}}},
    };
    for (const auto& caso : casos) {
        const auto leituras = ler(strum(caso.cordas), kViolao, 0.0, 3.5);
        for (std::size_t c = 0; c < kViolao.size(); ++c) {
            const bool tocada = c < caso.cordas.size();
            int lidas = 0;
            for (const auto& l : leituras[c]) lidas += l.has_value();
            if (tocada)
                EXPECT_GT(lidas, 0) << caso.nome << " string " << c;
            else
                EXPECT_EQ(lidas, 0) << caso.nome << " string " << c;
        }
    }
}

// DADGAD with its top two strings muted, D3 far flat: early on D3 lies too
// close to D2's 2nd partial to be read, and its 2nd and 4th partials pose
// as a D4 of its own. They must not read as D4.
TEST(LeitorTodasCordas, AnOctaveStringNotPlayedReadsNoneWhileTheStringUnderItCannotBeRead) {
    Som som(3.5);
    som.serie(hzDaNota(38) * std::exp2(6.3 / 1200.0), 0.5, 6.0, 16)
        .serie(hzDaNota(45) * std::exp2(-9.2 / 1200.0), 0.52, 4.0, 16)
        .serie(hzDaNota(50) * std::exp2(-28.8 / 1200.0), 0.53, 3.0, 16)
        .serie(hzDaNota(55) * std::exp2(2.5 / 1200.0), 0.55, 2.0, 16)
        .ruido(0.3);
    const auto leituras = ler(som, kDadgad, 0.0, 3.5);
    for (const std::size_t c : {4u, 5u})
        for (const auto& l : leituras[c]) EXPECT_FALSE(l.has_value()) << "string " << c;
}

// A peg turned while the strum rings: the string's pitch climbs 30 cents a
// second for a second, then holds. Its reading follows within a few cents
// and settles on the new pitch within half a second; the others hold.
TEST(LeitorTodasCordas, FollowsAPegTurnedWhileTheStrumRings) {
    constexpr double kInicio = 0.5, kGiro = 1.5, kDuracao = 1.0, kCentsPorSegundo = 30.0;
    Som som(4.5);
    const std::vector<double> desvios = {4, -7, 9, -2, 6, -5};
    for (std::size_t c = 1; c < kViolao.size(); ++c)
        som.serie(hzDaNota(kViolao[c]) * std::exp2(desvios[c] / 1200.0), kInicio + 0.015 * double(c), 6.0, 16);
    // The low E, its phase run sample by sample as its pitch climbs.
    auto centsEm = [&](double t) { return desvios[0] + kCentsPorSegundo * std::clamp(t - kGiro, 0.0, kDuracao); };
    std::vector<double> fase(17, 0.0);
    for (std::size_t j = static_cast<std::size_t>(kInicio * kTaxa); j < som.x.size(); ++j) {
        const double t = double(j) / kTaxa, desde = t - kInicio;
        const double f1 = hzDaNota(40) * std::exp2(centsEm(t) / 1200.0);
        for (int n = 1; n <= 16; ++n) {
            fase[std::size_t(n)] += 2 * std::numbers::pi * n * f1 * std::sqrt(1.0 + 1e-4 * n * n) / kTaxa;
            som.x[j] += 6.0 * kDegrau / n * std::exp(-desde * (0.3 + 0.1 * n)) * std::sin(fase[std::size_t(n)] + n);
        }
    }
    som.ruido(0.3);
    const auto leituras = ler(som, kViolao, kGiro, 4.5);
    const double fim = desvios[0] + kCentsPorSegundo * kDuracao;
    int seguidas = 0, lidas = 0;
    for (std::size_t i = 0; i < leituras[0].size(); ++i) {
        const double t = kGiro + 0.05 * double(i + 1);
        if (!leituras[0][i]) continue;
        const double lido = cents(*leituras[0][i], fundamental(hzDaNota(40)));
        ++lidas;
        if (t < kGiro + kDuracao) {
            EXPECT_NEAR(lido, centsEm(t), 10.0) << "t=" << t;
        }
        if (t >= kGiro + kDuracao + 0.5) {
            EXPECT_NEAR(lido, fim, 1.0) << "t=" << t;
            ++seguidas;
        }
    }
    EXPECT_GE(lidas, int(0.8 * double(leituras[0].size())));
    EXPECT_GE(seguidas, 20);
    for (std::size_t c = 1; c < kViolao.size(); ++c)
        for (const auto& l : leituras[c])
            if (l) {
                EXPECT_NEAR(cents(*l, fundamental(hzDaNota(kViolao[c]))), desvios[c], 1.0) << "string " << c;
            }
}

// DADGAD's A3 a little off D2's 3rd partial: its fundamental and 2nd
// partial lie on D2's 3rd and 6th and A2's 2nd and 4th (and D3 on D2's 2nd),
// but further up its partials draw away from theirs, which stretch more.
// However its first partials lie, no string reads more than a cent off; A3
// reads on its upper partials where nothing else tells it (9 cents flat);
// not played, it never reads.
TEST(LeitorTodasCordas, AStringWhoseFirstPartialsLieOnLowerStringsReadsOnItsUpperPartialsNeverWrongly) {
    constexpr std::size_t kA3 = 4;
    for (const double a3 : {-15.0, -9.0, -6.0, 6.0, 12.0, 18.0}) {
        const std::vector<Corda> cordas = {{38, 0}, {45, 0}, {50, 3}, {55, -4}, {57, a3}, {62, -8}};
        for (const bool tocada : {true, false}) {
            std::vector<Corda> tocadas = cordas;
            if (!tocada) tocadas.erase(tocadas.begin() + kA3);
            const auto leituras = ler(strum(tocadas), kDadgad, 1.3, 3.5);
            for (std::size_t c = 0; c < cordas.size(); ++c) {
                if (c == kA3 && !tocada) {
                    EXPECT_EQ(std::count_if(leituras[c].begin(), leituras[c].end(), [](const auto& l) { return l.has_value(); }), 0)
                        << "A3 " << a3 << " not played";
                    continue;
                }
                std::ostringstream onde;
                onde << "A3 " << a3 << " string " << c;
                const int lidas = lidasDentroDeUmCent(leituras[c], verdadeDe(cordas[c]), onde.str());
                if (c == kA3 && a3 == -9.0) {
                    EXPECT_GE(lidas, 8) << "A3 -9 cents";
                }
            }
        }
    }
}

// DADGAD's D2, its fundamental weak, under D3 5 cents flat of its octave:
// D3's partials lie on D2's even ones, too close to be told apart, and D3
// reads none. D2 is read on its odd partials then, never on D3's lines
// (which would put it 2.5 cents flat).
TEST(LeitorTodasCordas, AStringUnderAnOctaveStringThatReadsNoneReadsOnItsOddPartials) {
    const std::vector<Corda> cordas = {{38, 2, 25.0}, {45, 15}, {50, -3}, {55, -14}};
    const auto leituras = ler(strum(cordas), kDadgad, 1.3, 3.5);
    for (std::size_t c = 0; c < cordas.size(); ++c) {
        const int lidas = lidasDentroDeUmCent(leituras[c], verdadeDe(cordas[c]), "string " + std::to_string(c));
        if (c != 2) {
            EXPECT_GE(lidas, 0.9 * double(leituras[c].size())) << "string " << c;
        }
    }
}

// G3 struck again, hard, 20 cents higher while the strum rings: the other
// strings, which did not grow, read on through the new onset (the window
// since it is still too short for any reading), and G3 never reads its old
// pitch after it.
TEST(LeitorTodasCordas, StringsRingingOnReadThroughAnotherStringStruckAgain) {
    constexpr double kDuracao = 4.0, kDeNovo = 2.5;
    const std::vector<Corda> cordas = {{40, 10}, {45, 12}, {50, 5}, {55, -5}, {59, -15}, {64, -6}};
    std::vector<Corda> outras = cordas;
    outras.erase(outras.begin() + 3);
    Som som = strum(outras, kDuracao);
    const double antes = hzDaNota(55) * std::exp2(-5 / 1200.0), depois = hzDaNota(55) * std::exp2(15 / 1200.0);
    Som g3(kDuracao);
    g3.serie(antes, 0.545, 6.0, 16);
    for (std::size_t j = static_cast<std::size_t>(kDeNovo * kTaxa); j < g3.x.size(); ++j) g3.x[j] = 0.0;
    g3.serie(depois, kDeNovo, 30.0, 16);
    for (std::size_t j = 0; j < som.x.size(); ++j) som.x[j] += g3.x[j];

    const auto leituras = ler(som, kViolao, kDeNovo, kDuracao);
    for (std::size_t c = 0; c < cordas.size(); ++c) {
        const double verdade = verdadeDe(cordas[c]);
        for (std::size_t i = 0; i < leituras[c].size(); ++i) {
            const double t = kDeNovo + 0.05 * double(i + 1);
            const std::optional<double>& l = leituras[c][i];
            if (c == 3) {
                if (l && t > kDeNovo + 0.1) {
                    EXPECT_NEAR(cents(*l, fundamental(depois)), 0.0, 1.0) << "t=" << t;
                }
                continue;
            }
            if (t > kDeNovo + 0.3 && t < kDeNovo + 0.45) {
                ASSERT_TRUE(l.has_value()) << "string " << c << " t=" << t;
                EXPECT_NEAR(cents(*l, verdade), 0.0, 1.0) << "string " << c << " t=" << t;
            }
        }
    }
}

TEST(LeitorTodasCordas, ReadsNothingOnSilenceOrNoiseAndAfterEveryStringIsDamped) {
    for (const double ruido : {0.0, 0.3, 2.0}) {
        const auto leituras = ler(Som(3.0).ruido(ruido), kViolao, 0.0, 3.0);
        for (const auto& corda : leituras)
            for (const auto& l : corda) EXPECT_FALSE(l.has_value()) << "noise " << ruido;
    }
    // A strum stopped by a hand at 2.5 s: nothing 0.3 s later.
    Som som = strum({{40, 0}, {45, 0}, {50, 0}, {55, 0}, {59, 0}, {64, 0}}, 4.0);
    for (std::size_t j = static_cast<std::size_t>(2.5 * kTaxa); j < som.x.size(); ++j)
        som.x[j] *= std::exp(-double(j - static_cast<std::size_t>(2.5 * kTaxa)) / (0.01 * kTaxa));
    const auto leituras = ler(som, kViolao, 2.8, 4.0);
    for (const auto& corda : leituras)
        for (const auto& l : corda) EXPECT_FALSE(l.has_value());
}

TEST(LeitorTodasCordas, NewTargetsDropTheReadings) {
    LeitorTodasCordas leitor(kTaxa, kDegrau);
    leitor.definirAlvos({82.41, 110.0});
    EstimadorFrequencia estimador(kTaxa, kDegrau);
    const std::vector<double> x = strum({{40, 0}, {45, 0}}).capturado();
    estimador.acrescentar(x.data(), static_cast<int>(x.size()));
    ASSERT_TRUE(leitor.ler(estimador)[0].has_value());
    leitor.definirAlvos({82.41, 110.0, 146.83});
    ASSERT_EQ(leitor.leituras().size(), 3u);
    for (const auto& l : leitor.leituras()) EXPECT_FALSE(l.has_value());
}

}  // namespace
