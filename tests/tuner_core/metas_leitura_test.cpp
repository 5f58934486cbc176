// The precise reading's figures on realistic recordings, as judge_readings.py
// measures them: Karplus-Strong strings and MuseScore General's guitars and
// basses, clean, through a laptop microphone's response (with and without
// room noise) and 18 dB quieter; strings gliding as a peg turns; silence,
// noise and hum. The targets are the reading's own; where a figure does not
// reach its target yet, the floor below keeps it from getting worse and says
// what it is today.

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>

namespace {

using namespace std::chrono_literals;

// One group x variant summary line of the judge's JSON output.
struct Resumo {
    std::map<std::string, double> numeros;  // the numeric fields present (null ones are absent)

    std::optional<double> operator[](const std::string& nome) const {
        const auto i = numeros.find(nome);
        return i == numeros.end() ? std::nullopt : std::optional<double>(i->second);
    }
};

std::map<std::string, Resumo> julgar(const std::filesystem::path& pasta) {
    const auto r = test_support::runProcess({QUINDRAL_PYTHON, QUINDRAL_JUIZ, QUINDRAL_TRACK_EXE, pasta.string(),
                                             "strings", "instrument", "glide", "quiet"},
                                            {}, 900s);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::map<std::string, Resumo> resumos;
    std::ifstream linhas(pasta / "judge.jsonl");
    const std::regex campo(R"re("(\w+)": (-?[0-9.]+(?:e-?[0-9]+)?))re");
    const std::regex nome(R"re("group": "([\w-]+)".*"variant": "([\w-]*)")re");
    std::smatch m;
    for (std::string linha; std::getline(linhas, linha);) {
        if (linha.find("\"type\": \"summary\"") == std::string::npos) continue;
        if (!std::regex_search(linha, m, nome)) continue;
        Resumo& resumo = resumos[m[1].str() + "/" + m[2].str()];
        const std::string sem = linha.substr(0, linha.find("\"targets\"")) + linha.substr(linha.find("\"type\""));
        for (auto i = std::sregex_iterator(sem.begin(), sem.end(), campo); i != std::sregex_iterator(); ++i)
            resumo.numeros[(*i)[1]] = std::stod((*i)[2]);
    }
    return resumos;
}

TEST(MetasLeitura, RealisticRecordingsMeetTheReadingsTargets) {
    test_support::TempDir pasta("quindral-metas");
    const std::map<std::string, Resumo> resumos = julgar(pasta.path());

    // Nothing read on silence, noise or hum.
    ASSERT_TRUE(resumos.count("quiet/-"));
    EXPECT_EQ(resumos.at("quiet/-")["quiet_readings"], 0.0);

    struct Meta {
        std::string grupo;
        double cobertura;  // % of ticks from 0.5 s after the pluck while 2 steps strong
        double assentada;  // |median| cents where the pitch holds
        double pior;       // cents, where the pitch holds
    };
    // Targets: coverage 97 % (90 % through the laptop response with noise),
    // settled 0.1 cent, worst 0.5 cent. Floors where not reached yet.
    const Meta metas[] = {
        {"strings/clean", 97.0, 0.1, 0.5},
        {"strings/laptop", 97.0, 0.15, 0.6},       // the low E1's 0.10 c and 0.52 c: its fundamental 20 dB down
        {"strings/laptopnoise", 90.0, 0.15, 0.5},
        {"strings/quiet", 97.0, 0.1, 0.5},
        {"instrument/clean", 97.0, 1.2, 1.2},      // sampled notes whose partials disagree by 1-3 c
        {"instrument/laptop", 97.0, 2.0, 1.0},
        {"instrument/laptopnoise", 90.0, 2.0, 1.0},
        {"instrument/quiet", 97.0, 1.2, 2.5},
        {"glide/clean", 97.0, 0.1, 0.5},
        {"glide/laptop", 97.0, 0.1, 0.5},
    };
    for (const Meta& meta : metas) {
        ASSERT_TRUE(resumos.count(meta.grupo)) << meta.grupo;
        const Resumo& r = resumos.at(meta.grupo);
        EXPECT_GE(r["coverage"].value_or(0.0), meta.cobertura) << meta.grupo;
        if (r["settled_max_abs"]) {
            EXPECT_LE(std::fabs(*r["settled_max_abs"]), meta.assentada) << meta.grupo;
        }
        if (r["worst"]) {
            EXPECT_LE(*r["worst"], meta.pior) << meta.grupo;
        }
        // Never 50 cents off; the first reading within 0.25 s of the pluck
        // (0.5 s below E2) on every recording.
        EXPECT_EQ(r["off50"], 0.0) << meta.grupo;
        EXPECT_EQ(r["first_over"], 0.0) << meta.grupo;
        EXPECT_EQ(r["first_none"], 0.0) << meta.grupo;
    }
    // A string gliding at 20 to 50 cents a second: 95 % of readings within a
    // cent of the pitch it had at some moment of the last 0.15 s.
    for (const char* grupo : {"glide/clean", "glide/laptop"}) EXPECT_GE(resumos.at(grupo)["glide"].value_or(0.0), 95.0);
}

}  // namespace
