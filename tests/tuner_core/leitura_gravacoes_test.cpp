// The precise reading judged on recordings rendered at test time by
// reading_recordings.py (which also writes what each one truly holds),
// played through the built quindral-track as the tuner would hear them.

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr double kTaxa = 11025.0;
constexpr int kPedaco = 110;  // frames the file device delivers at a time

double cents(double hz, double ref) { return 1200.0 * std::log2(hz / ref); }

struct Trecho {
    double inicio;  // s into the recording where the note begins
    double hertz;   // its true fundamental
};

struct Caso {
    std::string nome, arquivo, tipo;
    int nota = 0;
    std::string diapasao;  // the concert pitch to track at, or to find; "" for 440
    std::vector<Trecho> trechos;

    // The note sounding when the samples that ended at `fim` s were read.
    std::optional<Trecho> trechoEm(double fim) const {
        std::optional<Trecho> t;
        for (const Trecho& c : trechos)
            if (c.inicio < fim) t = c;
        return t;
    }
};

// One tick of the tool: its time, the end of the samples its reading had
// (the file device delivers 10 ms chunks; the tick reads those that ended
// strictly before it), and that reading with its uncertainty.
struct Tique {
    double t, fim;
    std::optional<double> hertz;
    std::optional<double> cents;  // from the target at the concert pitch
    double pm = 0.0;              // cents
};

// Where a reading must be within `margem` cents: from 0.5 s after the pluck
// on; before that, early readings from short windows, within three of their
// own deviations when that is wider.
constexpr double kAssentada = 0.5;
double tolerancia(const Tique& k, double inicio, double margem) {
    return k.fim >= inicio + kAssentada ? margem : std::max(margem, 3.0 * k.pm);
}

struct Corrida {
    std::vector<Tique> tiques;
    std::optional<double> medianaHertz;  // of the last 2 s
    std::optional<double> afinadaEm;     // s: tuned_at
};

class Gravacoes : public ::testing::Test {
protected:
    // Renders one group of recordings; their cases.
    std::vector<Caso> gerar(const std::string& grupo) {
        const auto r = test_support::runProcess({QUINDRAL_PYTHON, QUINDRAL_GRAVACOES, pasta.path().string(), grupo},
                                                {}, 120s);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::vector<Caso> casos;
        std::ifstream lista(pasta / "cases.txt");
        std::string linha;
        while (std::getline(lista, linha)) {
            std::istringstream campos(linha);
            Caso c;
            std::string trechos;
            campos >> c.nome >> c.arquivo >> c.nota >> c.tipo >> trechos >> c.diapasao;
            std::replace(trechos.begin(), trechos.end(), ',', ' ');
            std::replace(trechos.begin(), trechos.end(), ':', ' ');
            std::istringstream t(trechos == "-" ? "" : trechos);
            for (Trecho x; t >> x.inicio >> x.hertz;) c.trechos.push_back(x);
            casos.push_back(c);
        }
        EXPECT_FALSE(casos.empty()) << grupo;
        return casos;
    }

    Corrida tocar(const Caso& c) {
        std::vector<std::string> argumentos = {QUINDRAL_TRACK_EXE, (pasta / c.arquivo).string(), std::to_string(c.nota)};
        if (!c.diapasao.empty()) argumentos.insert(argumentos.end(), {"--diapasao", c.diapasao});
        const auto r = test_support::runProcess(argumentos, {}, 60s);
        EXPECT_EQ(r.exitCode, 0) << c.nome << "\n" << r.output;
        const std::regex tique(
            R"(t=(\d+\.\d{3}) .* tuned=[01] cents=(none|[+-]\d+\.\d{2}) hz=(none|\d+\.\d{4}) pm=(none|\d+\.\d{2}))");
        const std::regex resumo(
            R"(final needle=\S+ tuned_at=(\S+) median_cents=(none|[+-]\d+\.\d{2}) median_hz=(none|\d+\.\d{4}))");
        Corrida corrida;
        std::istringstream linhas(r.output);
        std::smatch m;
        for (std::string linha; std::getline(linhas, linha);) {
            if (std::regex_match(linha, m, tique)) {
                Tique k;
                k.t = std::stod(m[1]);
                k.fim = std::floor((k.t * kTaxa - 1e-6) / kPedaco) * kPedaco / kTaxa;
                if (m[3] != "none") k.hertz = std::stod(m[3]);
                if (m[4] != "none") k.pm = std::stod(m[4]);
                if (m[2] != "none") k.cents = std::stod(m[2]);
                corrida.tiques.push_back(k);
            } else if (std::regex_match(linha, m, resumo)) {
                if (m[1] != "none") corrida.afinadaEm = std::stod(m[1]);
                if (m[3] != "none") corrida.medianaHertz = std::stod(m[3]);
            } else {
                ADD_FAILURE() << c.nome << ": unexpected line " << linha;
            }
        }
        EXPECT_FALSE(corrida.tiques.empty()) << c.nome;
        return corrida;
    }

    // The last line of --medir-diapasao: the pitch found, or "none".
    std::string medirDiapasao(const Caso& c) {
        const auto r =
            test_support::runProcess({QUINDRAL_TRACK_EXE, (pasta / c.arquivo).string(), "--medir-diapasao"}, {}, 60s);
        EXPECT_EQ(r.exitCode, 0) << c.nome << "\n" << r.output;
        std::string ultima;
        std::istringstream linhas(r.output);
        for (std::string linha; std::getline(linhas, linha);)
            if (!linha.empty()) ultima = linha;
        const std::string prefixo = "diapasao=";
        EXPECT_EQ(ultima.rfind(prefixo, 0), 0u) << c.nome << "\n" << r.output;
        return ultima.substr(std::min(prefixo.size(), ultima.size()));
    }

    test_support::TempDir pasta{"quindral-leitura"};
};

// Karplus-Strong plucks E1 to G4, a re-plucked string and a tone between two
// of the analyser's bins, whose true fundamentals are exact: a reading at
// every tick from 0.5 s after each pluck, every reading from then on within
// 0.5 cent (earlier ones within their own uncertainty), the median within
// 0.1 cent.
TEST_F(Gravacoes, ExactStringsReadEveryTickWithinHalfACent) {
    std::vector<Caso> casos = gerar("plucks");
    const std::vector<Caso> borda = gerar("edge");
    casos.insert(casos.end(), borda.begin(), borda.end());
    for (const Caso& c : casos) {
        const Corrida corrida = tocar(c);
        std::vector<double> erros;
        for (const Tique& k : corrida.tiques) {
            const std::optional<Trecho> trecho = c.trechoEm(k.fim);
            if (trecho && k.fim >= trecho->inicio + kAssentada) {
                EXPECT_TRUE(k.hertz) << c.nome << ": no reading at " << k.t << " s";
            }
            if (!k.hertz) continue;
            ASSERT_TRUE(trecho) << c.nome << ": a reading before the pluck, at " << k.t << " s";
            erros.push_back(cents(*k.hertz, trecho->hertz));
            EXPECT_LE(std::fabs(erros.back()), tolerancia(k, trecho->inicio, 0.5)) << c.nome << " at " << k.t << " s";
        }
        ASSERT_FALSE(erros.empty()) << c.nome;
        std::nth_element(erros.begin(), erros.begin() + std::ptrdiff_t(erros.size() / 2), erros.end());
        EXPECT_LE(std::fabs(erros[erros.size() / 2]), 0.1) << c.nome;
    }
}

// FluidSynth's guitar and bass, bent by up to 30 cents: a reading by 0.25 s
// after the note begins (0.5 s below E2), and the settled reading (the
// tool's median of the last 2 s) within a cent of the render's own
// fundamental; never one off by 50 cents.
TEST_F(Gravacoes, SynthesizedStringsReadInTimeAndSettleWithinACent) {
    for (const Caso& c : gerar("synth")) {
        ASSERT_EQ(c.trechos.size(), 1u) << c.nome;
        const Trecho nota = c.trechos.front();
        const Corrida corrida = tocar(c);
        const double prazo = nota.inicio + (c.nota < 40 ? 0.5 : 0.25);
        std::optional<double> primeira;
        for (const Tique& k : corrida.tiques) {
            if (!k.hertz) continue;
            if (!primeira) primeira = k.t;
            EXPECT_LE(std::fabs(cents(*k.hertz, nota.hertz)), 50.0) << c.nome << " at " << k.t << " s";
        }
        ASSERT_TRUE(primeira) << c.nome;
        EXPECT_LE(*primeira, prazo) << c.nome;
        ASSERT_TRUE(corrida.medianaHertz) << c.nome;
        EXPECT_LE(std::fabs(cents(*corrida.medianaHertz, nota.hertz)), 1.0) << c.nome;
    }
}

// Silence, white noise, mains hum alone near the string, and a string too
// far from the one listened for: never a reading.
TEST_F(Gravacoes, NothingToReadGivesNoReading) {
    for (const Caso& c : gerar("quiet")) {
        const Corrida corrida = tocar(c);
        for (const Tique& k : corrida.tiques)
            EXPECT_FALSE(k.hertz) << c.nome << " at " << k.t << " s: " << *k.hertz << " Hz";
        EXPECT_FALSE(corrida.medianaHertz) << c.nome;
    }
}

// A weak string under stronger 60 Hz hum, one with a hum line inside its
// band: right within a cent whenever it reads (early readings from short
// windows within their own uncertainty), and it does read.
TEST_F(Gravacoes, WeakStringUnderHumIsRightWheneverItReads) {
    for (const Caso& c : gerar("hum")) {
        const Corrida corrida = tocar(c);
        int leituras = 0;
        for (const Tique& k : corrida.tiques) {
            if (!k.hertz) continue;
            ++leituras;
            const std::optional<Trecho> trecho = c.trechoEm(k.fim);
            ASSERT_TRUE(trecho) << c.nome << ": a reading of the hum alone, at " << k.t << " s";
            EXPECT_LE(std::fabs(cents(*k.hertz, trecho->hertz)), tolerancia(k, trecho->inicio, 1.0))
                << c.nome << " at " << k.t << " s";
        }
        EXPECT_GT(leituras, 0) << c.nome;
    }
}

// Guitar strings plucked in tune at A4 = 442 and 432, tracked at that
// pitch: each shows tuned and reads within half a cent of its truth from
// 0.5 s after the pluck. The 442 E2 heard by a tuner still at 440 reads
// its 7.85 cents sharp.
TEST_F(Gravacoes, StringsInTuneAtAnotherConcertPitchShowTunedAtThatPitch) {
    int emOutro = 0;
    for (const Caso& c : gerar("pitch")) {
        if (c.tipo != "exact") continue;
        ASSERT_EQ(c.trechos.size(), 1u) << c.nome;
        const Trecho corda = c.trechos.front();
        const Corrida corrida = tocar(c);
        int lidas = 0;
        for (const Tique& k : corrida.tiques) {
            if (k.fim < corda.inicio + kAssentada) continue;
            ASSERT_TRUE(k.hertz) << c.nome << ": no reading at " << k.t << " s";
            ++lidas;
            EXPECT_LE(std::fabs(cents(*k.hertz, corda.hertz)), 0.5) << c.nome << " at " << k.t << " s";
            if (c.diapasao == "440.0") {
                EXPECT_NEAR(*k.cents, 1200.0 * std::log2(442.0 / 440.0), 0.5) << c.nome << " at " << k.t << " s";
            }
        }
        EXPECT_GT(lidas, 0) << c.nome;
        if (c.diapasao == "440.0") {
            ++emOutro;
            EXPECT_FALSE(corrida.afinadaEm) << c.nome << ": 7.85 cents sharp shows tuned";
        } else {
            EXPECT_TRUE(corrida.afinadaEm) << c.nome;
        }
    }
    EXPECT_EQ(emOutro, 1);
}

// Taking the pitch from an instrument over a recording, as the chooser's
// button does: a steady piano-like A4 at 443 Hz and a C4 at A4 = 441.5 give
// their pitch within 0.1 Hz; silence and noise give none.
TEST_F(Gravacoes, ListeningTakesTheConcertPitchFromASteadyNote) {
    int casos = 0;
    for (const Caso& c : gerar("pitch")) {
        if (c.tipo != "listen") continue;
        ++casos;
        const std::string achado = medirDiapasao(c);
        if (c.diapasao == "none") {
            EXPECT_EQ(achado, "none") << c.nome;
        } else {
            ASSERT_NE(achado, "none") << c.nome;
            EXPECT_NEAR(std::stod(achado), std::stod(c.diapasao), 0.1 + 1e-9) << c.nome;
        }
    }
    EXPECT_EQ(casos, 4);
}

}  // namespace
