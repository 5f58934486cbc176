// The automatic string and the chromatic note on realistic recordings, as
// judge_selection.py measures them: sequences of plucks of every string of
// seven tunings over strings ringing on (Karplus-Strong and MuseScore
// General's guitars and basses), and single notes C2 to C6, each clean and
// through a laptop microphone's response. The targets are the modes' own;
// where a figure does not reach its target yet, the floor below keeps it
// from getting worse and says what it is today.

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace {

using namespace std::chrono_literals;

struct Resumo {
    double certos = 0.0;  // % of plucks or notes right within 0.3 s
    int trocas = -1;      // changes of selection without an onset
    int oitavas = -1;     // ticks naming a note an octave off
};

std::map<std::string, Resumo> julgar(const std::filesystem::path& pasta) {
    const auto r = test_support::runProcess({QUINDRAL_PYTHON, QUINDRAL_JUIZ, QUINDRAL_TRACK_EXE, pasta.string(),
                                             "auto-ks", "auto-ms", "chroma-ks", "chroma-ms"},
                                            {}, 900s);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::map<std::string, Resumo> resumos;
    std::ifstream linhas(pasta / "judge.jsonl");
    const std::regex campos(
        R"re("group": "([\w-]+)", "variant": "(\w+)", "right_percent": ([0-9.]+).*"switched": ([0-9]+), "octave": ([0-9]+))re");
    std::smatch m;
    for (std::string linha; std::getline(linhas, linha);)
        if (std::regex_search(linha, m, campos))
            resumos[m[1].str() + "/" + m[2].str()] = {std::stod(m[3]), std::stoi(m[4]), std::stoi(m[5])};
    return resumos;
}

TEST(SelecaoGravacoes, PluckedStringsAndNotesAreFoundOnRealisticRecordings) {
    test_support::TempDir pasta("quindral-selecao");
    const std::map<std::string, Resumo> resumos = julgar(pasta.path());
    // Target: 99 % right within 0.3 s of the onset.
    const std::pair<const char*, double> metas[] = {
        {"auto-ks/clean", 99.0},   {"auto-ks/laptop", 99.0},
        {"auto-ms/clean", 98.0},   // a jazz guitar's soft A3 is still missed
        {"auto-ms/laptop", 98.0},
        {"chroma-ks/clean", 99.0}, {"chroma-ks/laptop", 99.0},
        {"chroma-ms/clean", 99.0}, {"chroma-ms/laptop", 99.0},
    };
    for (const auto& [grupo, certos] : metas) {
        ASSERT_TRUE(resumos.count(grupo)) << grupo;
        const Resumo& r = resumos.at(grupo);
        EXPECT_GE(r.certos, certos) << grupo;
        EXPECT_EQ(r.trocas, 0) << grupo;   // no change of string or note without an onset
        EXPECT_EQ(r.oitavas, 0) << grupo;  // never an octave off
    }
}

}  // namespace
