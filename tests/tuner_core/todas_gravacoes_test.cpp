// Every string of a strum read at once, as judge_strum.py measures it: strums
// of standard tuning, DADGAD and a 4-string bass (all strings; the top two
// muted; one string played again at another pitch; a low string whose
// fundamental is weak) on Karplus-Strong strings and MuseScore General's
// guitars and basses, clean and through a laptop microphone's response. The
// targets are the mode's own; where a figure does not reach its target yet,
// the floor below keeps it from getting worse and says what it is today.
// A reading on silence, which must never happen, is asserted whole.

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <string>

namespace {

using namespace std::chrono_literals;

// One group x variant line of the judge's JSON output: its top-level numbers
// (null ones are absent; the per-string figures are left out).
struct Resumo {
    std::map<std::string, double> numeros;

    std::optional<double> operator[](const std::string& nome) const {
        const auto i = numeros.find(nome);
        return i == numeros.end() ? std::nullopt : std::optional<double>(i->second);
    }
};

std::map<std::string, Resumo> julgar(const std::filesystem::path& pasta) {
    const auto r = test_support::runProcess(
        {QUINDRAL_PYTHON, QUINDRAL_JUIZ, QUINDRAL_TRACK_EXE, pasta.string(), "strum-ks", "strum-ms"}, {}, 900s);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::map<std::string, Resumo> resumos;
    const std::string texto = test_support::readFile(pasta / "judge.jsonl");
    const std::regex campo(R"re("(\w+)": (-?[0-9.]+(?:e-?[0-9]+)?))re");
    const std::regex nome(R"re("group": "([\w-]+)", "variant": "(\w+)")re");
    std::smatch m;
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        std::size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos) fim = texto.size();
        const std::string linha = texto.substr(inicio, fim - inicio);
        inicio = fim + 1;
        const std::string topo = linha.substr(0, linha.find("\"strings\""));
        if (!std::regex_search(topo, m, nome)) continue;
        Resumo& resumo = resumos[m[1].str() + "/" + m[2].str()];
        for (auto i = std::sregex_iterator(topo.begin(), topo.end(), campo); i != std::sregex_iterator(); ++i)
            resumo.numeros[(*i)[1]] = std::stod((*i)[2]);
    }
    return resumos;
}

bool ferramentaLeTodas() {
    const auto r = test_support::runProcess({QUINDRAL_TRACK_EXE}, {}, 60s);
    return r.output.find("--todas") != std::string::npos;
}

TEST(TodasGravacoes, EveryStringOfAStrumIsReadOnRealisticRecordings) {
    if (!ferramentaLeTodas()) GTEST_SKIP() << "the tracking tool does not offer --todas yet";
    test_support::TempDir pasta("quindral-todas");
    const std::map<std::string, Resumo> resumos = julgar(pasta.path());

    struct Piso {
        const char* grupo;
        double cobertura;   // target 90: % of the ticks of played strings with a reading, 0.8 s on
        double constantes;  // target 95: % of strings holding their pitch read within 1 c throughout
        double dentro1c;    // target 100: % of those readings within 1 c
        int atrasadas;      // target 0: strings played again not followed within 0.5 s (of 4)
        int fora5;          // target 0: readings 5 c or more off, or of a string not yet struck
        int abafadas;       // target 0: readings of muted strings
    };
    // Today's figures, a little below: a string whose fundamental and 2nd
    // partial lie on lower strings' partials (B3 and E4 on E2 and A2 when
    // nearly in tune, DADGAD's D3 and D4 on D2) reads none unless it stands
    // far over them, or, where the
    // partials of sampled notes stray from the stiff-string law, now and
    // then a lower string's partial.
    const Piso pisos[] = {
        {"strum-ks/clean", 90.0, 93.0, 99.5, 3, 1, 1},
        {"strum-ks/laptop", 89.0, 93.0, 99.5, 2, 1, 1},
        {"strum-ms/clean", 82.0, 72.0, 99.5, 3, 9, 5},
        {"strum-ms/laptop", 78.0, 68.0, 99.5, 4, 9, 3},
    };
    for (const Piso& piso : pisos) {
        ASSERT_TRUE(resumos.count(piso.grupo)) << piso.grupo;
        const Resumo& r = resumos.at(piso.grupo);
        // The judge judged what was rendered: 14 strums, muted strings among
        // them, strings holding their pitch, strings played again.
        EXPECT_EQ(r["recordings"], 14.0) << piso.grupo;
        EXPECT_GT(r["muted"].value_or(0.0), 0.0) << piso.grupo;
        EXPECT_GT(r["steady_pairs"].value_or(0.0), 0.0) << piso.grupo;
        EXPECT_EQ(r["replucks"], 4.0) << piso.grupo;

        EXPECT_GE(r["coverage_percent"].value_or(-1.0), piso.cobertura) << piso.grupo;
        EXPECT_GE(r["steady_pass_percent"].value_or(-1.0), piso.constantes) << piso.grupo;
        EXPECT_GE(r["within_1c_percent"].value_or(-1.0), piso.dentro1c) << piso.grupo;
        EXPECT_LE(r["repluck_late"].value_or(99.0), piso.atrasadas) << piso.grupo;

        EXPECT_LE(r["off5"].value_or(1e9), piso.fora5) << piso.grupo;
        EXPECT_LE(r["muted_readings"].value_or(1e9), piso.abafadas) << piso.grupo;
        EXPECT_EQ(r["silence_readings"], 0.0) << piso.grupo;  // nothing before the strum or after the damping
    }
}

}  // namespace
