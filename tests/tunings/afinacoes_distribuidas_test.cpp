// The tunings file the program ships, read with the language files it ships,
// as they stand in the assembled application folder.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "i18n/idioma.h"
#include "tunings/xml_afinacao_parser.h"

namespace {

const std::filesystem::path pastaAplicacao = QUINDRAL_APP_DIR;

std::size_t entradasNoArquivo() {
    std::ifstream in(pastaAplicacao / "Afinacoes.xml", std::ios::binary);
    const std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t n = 0;
    for (std::size_t p = texto.find("<Afinacao>"); p != std::string::npos; p = texto.find("<Afinacao>", p + 1)) ++n;
    return n;
}

class AfinacoesDistribuidasTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AfinacoesDistribuidasTest, EveryEntryComesThroughWithItsNames) {
    const std::string stem = GetParam();
    const Idioma idioma(pastaAplicacao.string() + "/", stem + ".idm", stem + ".dat");
    const XMLAfinacaoParser leitor([&](const std::string& secao, const std::string& chave) {
        return idioma.obterTexto(secao, chave);
    });
    const auto lista = leitor.lerArquivo(pastaAplicacao / "Afinacoes.xml");

    ASSERT_GE(lista.size(), 17u);
    EXPECT_EQ(lista.size(), entradasNoArquivo());
    std::set<std::string> descricoes;
    for (const Afinacao& a : lista) {
        const std::string d = a.obterDescricao();
        EXPECT_FALSE(a.obterInstrumento().empty()) << d;
        EXPECT_FALSE(a.obterTipoAfinacao().empty()) << d;
        // Every key found its text: none is left over as raw key characters.
        for (const std::string& texto : {a.obterInstrumento(), a.obterTipoAfinacao()}) {
            EXPECT_EQ(texto.find('#'), std::string::npos) << d;
            EXPECT_EQ(texto.find_first_of("\r\n"), std::string::npos) << d;
        }
        EXPECT_GE(a.obterNumeroCordas(), 4) << d;
        EXPECT_LE(a.obterNumeroCordas(), 6) << d;
        descricoes.insert(d);
    }
    // Mandolin and violin share their notes but not their names.
    EXPECT_EQ(descricoes.size(), lista.size());
}

INSTANTIATE_TEST_SUITE_P(Idiomas, AfinacoesDistribuidasTest, ::testing::Values("English", "Portugues", "Espanol"));

// A note as a player writes it ("Eb2", "F#3", "B0") as a MIDI number.
int notaMidi(const std::string& nome) {
    static const std::string letras = "C D EF G A B";
    int n = static_cast<int>(letras.find(nome[0]));
    std::size_t i = 1;
    if (nome[i] == '#') ++n, ++i;
    else if (nome[i] == 'b') --n, ++i;
    return n + 12 * (std::stoi(nome.substr(i)) + 1);
}

// Every shipped tuning, in file order: its keys and its strings, first
// string first, written the way a player reads a tuning chart.
TEST(AfinacoesDistribuidasTest, EveryTuningHasTheNotesOfItsName) {
    const struct {
        const char* instrumento;
        const char* tipo;
        std::vector<std::string> notas;
    } tabela[] = {
        {"gtr", "std", {"E2", "A2", "D3", "G3", "B3", "E4"}},
        {"gtr", "drd", {"D2", "A2", "D3", "G3", "B3", "E4"}},
        {"gtr", "hsd", {"Eb2", "Ab2", "Db3", "Gb3", "Bb3", "Eb4"}},
        {"gtr", "fsd", {"D2", "G2", "C3", "F3", "A3", "D4"}},
        {"gtr", "drc", {"C2", "G2", "C3", "F3", "A3", "D4"}},
        {"gtr", "opg", {"D2", "G2", "D3", "G3", "B3", "D4"}},
        {"gtr", "opd", {"D2", "A2", "D3", "F#3", "A3", "D4"}},
        {"gtr", "ope", {"E2", "B2", "E3", "G#3", "B3", "E4"}},
        {"gtr", "dad", {"D2", "A2", "D3", "G3", "A3", "D4"}},
        {"bas", "std", {"E1", "A1", "D2", "G2"}},
        {"bas", "drd", {"D1", "A1", "D2", "G2"}},
        {"bs5", "std", {"B0", "E1", "A1", "D2", "G2"}},
        {"uke", "std", {"G4", "C4", "E4", "A4"}},      // re-entrant high G
        {"cvq", "std", {"D4", "G4", "B4", "D5"}},
        {"man", "std", {"G3", "D4", "A4", "E5"}},      // one string per course
        {"vln", "std", {"G3", "D4", "A4", "E5"}},
        {"bnj", "opg", {"G4", "D3", "G3", "B3", "D4"}},  // the short fifth string first
    };
    // Keys come through as "[key]", so each entry shows which names it asks for.
    const XMLAfinacaoParser leitor([](const std::string&, const std::string& chave) { return "[" + chave + "]"; });
    const auto lista = leitor.lerArquivo(pastaAplicacao / "Afinacoes.xml");
    ASSERT_EQ(lista.size(), std::size(tabela));
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const Afinacao& a = lista[i];
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(a.obterInstrumento(), std::string("[") + tabela[i].instrumento + "]");
        EXPECT_EQ(a.obterTipoAfinacao(), std::string("[") + tabela[i].tipo + "]");
        ASSERT_EQ(a.obterNumeroCordas(), static_cast<int>(tabela[i].notas.size()));
        for (int c = 0; c < a.obterNumeroCordas(); ++c)
            EXPECT_EQ(a.obterNotaMIDI(c), notaMidi(tabela[i].notas[c])) << tabela[i].notas[c];
    }
}

TEST(AfinacoesDistribuidasTest, FirstTuningIsStandardGuitar) {
    const Idioma portugues(pastaAplicacao.string() + "/", "Portugues.idm", "Portugues.dat");
    const XMLAfinacaoParser leitor([&](const std::string& s, const std::string& k) { return portugues.obterTexto(s, k); });
    const auto lista = leitor.lerArquivo(pastaAplicacao / "Afinacoes.xml");
    ASSERT_FALSE(lista.empty());
    EXPECT_EQ(lista[0].obterDescricao(), "Viol\xE3o (Padr\xE3o) - E, A, D, G, B, E");
    EXPECT_EQ(lista[0].obterNotaMIDI(0), 40);
    EXPECT_EQ(lista[0].obterNotaMIDI(5), 64);
}

}  // namespace
