/*
 * These tests cover the language manager: finding language files in a folder, choosing one by
 * stored name, by desktop locale or through the chooser, and reading texts and pictures through
 * the current language. Each test writes .idm files into a PastaTemporaria and then constructs the
 * manager, which scans the folder at that point. Files written later are not seen. A Janela
 * records every message and chooser call. Once termination is requested, it makes the chooser
 * answer -1, as the real window layer does. Lookups give empty text or nullptr until one of the
 * selection calls has loaded a language.
 */
#include "i18n/gerenciador_idiomas.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "i18n/mensagens.h"
#include "platform/core/exceptions.h"
#include "tests/i18n/fixture.h"

namespace {

using teste_idiomas::idm;
using teste_idiomas::Janela;
using teste_idiomas::PastaTemporaria;
namespace msg = mensagens_idioma;

// Takes its vector by value and sorts it, so lists can be compared without depending on discovery
// order.
std::vector<std::string> ordenados(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Discovery lists a file only when it ends in .idm, is not hidden, and has an EspecificacaoIdioma
// section with a non-empty nomeIdioma and codAplicacao exactly "Quindral 2.0". The section and key
// names match in any case. The listed name has surrounding blanks and one pair of quotes removed,
// so "\"Citado\"" lists as Citado. The code match is exact, so a lower-case code, an extra word or
// another version are all rejected.
TEST(Descoberta, AcceptsOnlyUsableLanguageFiles) {
    PastaTemporaria pasta;
    struct {
        const char* arquivo;
        std::string conteudo;
        const char* nome;  // display name listed, or nullptr for rejected
    } casos[] = {
        {"Bom.idm", idm("Bom"), "Bom"},
        {"Minusculas.idm", "[especificacaoidioma]\r\nNOMEIDIOMA=Caixa\r\nCodAplicacao=Quindral 2.0\r\n", "Caixa"},
        {"Aspas.idm", idm("\"Citado\""), "Citado"},
        {"Brancos.idm", "[ EspecificacaoIdioma ]\r\n nomeIdioma = Solto \r\ncodAplicacao = Quindral 2.0 \r\n", "Solto"},
        {"SemNome.idm", idm(""), nullptr},
        {"CodigoCaixa.idm", idm("X", "", "quindral 2.0"), nullptr},
        {"CodigoPalavra.idm", idm("X", "", "Quindral 2.0 Beta"), nullptr},
        {"CodigoVelho.idm", idm("X", "", "Quindral 1.0"), nullptr},
        {"SemSecao.idm", "[geral]\r\nnomeIdioma=X\r\ncodAplicacao=Quindral 2.0\r\n", nullptr},
        {"Vazio.idm", "", nullptr},
        {"Outro.txt", idm("Texto"), nullptr},
        {".Oculto.idm", idm("Oculto"), nullptr},
    };
    std::vector<std::string> esperados;
    for (const auto& c : casos) {
        pasta.escrever(c.arquivo, c.conteudo);
        if (c.nome) esperados.push_back(c.nome);
    }
    // A directory with the .idm ending must be skipped without a message.
    std::filesystem::create_directory(pasta.caminho / "Pasta.idm");

    Janela janela;
    const GerenciadorIdiomas g(pasta.diretorio, janela.ganchos());
    EXPECT_EQ(ordenados(g.obterNomesIdiomas()), ordenados(esperados));
    // Names and file stems are parallel lists. The stem is the file name without its extension, as
    // "Aspas" shows.
    ASSERT_EQ(g.obterArquivosIdiomas().size(), g.obterNomesIdiomas().size());
    for (std::size_t i = 0; i < g.obterNomesIdiomas().size(); ++i) {
        if (g.obterNomesIdiomas()[i] == "Citado") {
            EXPECT_EQ(g.obterArquivosIdiomas()[i], "Aspas");
        }
    }
    // Rejected files are dropped quietly while any usable one exists. Nothing is current until a
    // selection call, so the index is -1 and lookups give empty text or nullptr.
    EXPECT_TRUE(janela.mensagens.empty());
    EXPECT_FALSE(janela.termino);
    EXPECT_FALSE(g.temIdioma());
    EXPECT_EQ(g.obterIndiceAtual(), -1);
    EXPECT_EQ(g.obterTexto("geral", "x"), "");
    EXPECT_EQ(g.obterImagem("geral", "x"), nullptr);
}

// With no usable file, construction itself shows kNoneArquivo once and requests termination.
TEST(Descoberta, NoUsableFileShowsOneMessageAndEndsStartUp) {
    PastaTemporaria pasta;
    pasta.escrever("Ruim.idm", idm(""));
    Janela janela;
    GerenciadorIdiomas g(pasta.diretorio, janela.ganchos());
    ASSERT_EQ(janela.mensagens.size(), 1u);
    EXPECT_EQ(janela.mensagens[0].texto, msg::kNenhumArquivo);
    EXPECT_EQ(janela.mensagens[0].titulo, "Internationalization");
    EXPECT_TRUE(janela.termino);

    // Start-up still selects: the chooser closes at once, and the user has
    // read only the first message.
    EXPECT_EQ(g.selecionar(""), nullptr);
    // The chooser is still opened, with an empty list. Because termination is pending, Janela
    // makes it return -1 at once.
    EXPECT_EQ(janela.escolhas, 1);
    EXPECT_TRUE(janela.nomesMostrados.empty());
    // vistas leaves out messages shown while termination was pending. The kNaoInicializada that
    // follows counts as closed at once.
    EXPECT_EQ(janela.vistas(), std::vector<std::string>{msg::kNenhumArquivo});
    EXPECT_FALSE(g.temIdioma());
}

// Two languages. The manager is built only after both files exist, because it scans at
// construction.
class Selecao : public ::testing::Test {
protected:
    void SetUp() override {
        pasta.escrever("English.idm", idm("English", "[geral]\r\nnomeAplicacao=Tuner\r\n"));
        pasta.escrever("Portugues.idm", idm("Portugu\xEAs (Brasil)", "[geral]\r\nnomeAplicacao=Afinador\r\n"));
        g = std::make_unique<GerenciadorIdiomas>(pasta.diretorio, janela.ganchos());
        ASSERT_EQ(g->obterNomesIdiomas().size(), 2u);
    }

    // Positions in the name list are not fixed, so tests find them by name. An absent name gives
    // the list size.
    int indiceDe(const std::string& nome) const {
        const auto& n = g->obterNomesIdiomas();
        return static_cast<int>(std::find(n.begin(), n.end(), nome) - n.begin());
    }

    PastaTemporaria pasta;
    Janela janela;
    std::unique_ptr<GerenciadorIdiomas> g;
};

// A fresh manager for each spelling, so an earlier selection cannot satisfy the next. A stored
// name matching in any letter case loads directly, with no chooser and no message.
TEST_F(Selecao, StoredNameIsFoundInAnyLetterCase) {
    for (const char* nome : {"English", "ENGLISH", "english"}) {
        Janela j;
        GerenciadorIdiomas outro(pasta.diretorio, j.ganchos());
        Idioma* idioma = outro.selecionar(nome);
        ASSERT_NE(idioma, nullptr) << nome;
        EXPECT_EQ(idioma, outro.obterIdiomaAtual());
        EXPECT_EQ(outro.obterTexto("geral", "nomeAplicacao"), "Tuner");
        EXPECT_EQ(j.escolhas, 0);
        EXPECT_TRUE(j.mensagens.empty());
    }
    // Accented letters fold too.
    ASSERT_NE(g->selecionar("PORTUGU\xCAS (BRASIL)"), nullptr);
    EXPECT_EQ(g->obterTexto("geral", "nomeAplicacao"), "Afinador");
}

// An empty stored name counts as not found. The user sees kNaoEncontrado, then the chooser with
// the full list and no entry marked (-1), and the answer's index becomes current.
TEST_F(Selecao, UnknownNameOffersTheChooserAndLoadsTheChoice) {
    janela.resposta = indiceDe("Portugu\xEAs (Brasil)");
    Idioma* idioma = g->selecionar("");
    ASSERT_NE(idioma, nullptr);
    EXPECT_EQ(idioma->obterNomeIdioma(), "Portugu\xEAs (Brasil)");
    EXPECT_EQ(janela.vistas(), std::vector<std::string>{msg::kNaoEncontrado});
    EXPECT_EQ(janela.nomesMostrados, g->obterNomesIdiomas());
    EXPECT_EQ(janela.indiceMostrado, -1);
    EXPECT_EQ(g->obterIndiceAtual(), janela.resposta);
    EXPECT_FALSE(janela.termino);
}

// An unknown name followed by a cancelled chooser shows two messages under the same title,
// requests termination and leaves no language.
TEST_F(Selecao, NothingChosenEndsStartUpWithOneExplanation) {
    janela.resposta = -1;
    EXPECT_EQ(g->selecionar("Klingon"), nullptr);
    EXPECT_EQ(janela.vistas(), (std::vector<std::string>{msg::kNaoEncontrado, msg::kNaoInicializada}));
    for (const auto& m : janela.mensagens) EXPECT_EQ(m.titulo, "Internationalization");
    EXPECT_TRUE(janela.termino);
    EXPECT_FALSE(g->temIdioma());
}

// With two languages, an answer of 5 is outside 0..1. It is treated as no choice and loads
// nothing.
TEST_F(Selecao, ChooserAnswerPastTheListIsNoChoice) {
    janela.resposta = 5;
    EXPECT_FALSE(g->escolherNoDialogo());
    EXPECT_FALSE(g->temIdioma());
}

// Loading the index that is already current returns the same object without reopening the file, so
// removing the file does not matter. Indexes 2 and -1 fall outside the list and give nullptr
// without replacing the current language.
TEST_F(Selecao, LoadingTheCurrentIndexDoesNotReadAgain) {
    const int i = indiceDe("English");
    Idioma* primeiro = g->carregar(i);
    ASSERT_NE(primeiro, nullptr);
    std::filesystem::remove(pasta.caminho / "English.idm");
    EXPECT_EQ(g->carregar(i), primeiro);
    EXPECT_EQ(g->carregar(2), nullptr);
    EXPECT_EQ(g->carregar(-1), nullptr);
    EXPECT_EQ(g->obterIdiomaAtual(), primeiro);
}

// A load whose file has gone throws EFOpenError. The language and index that were current
// beforehand stay current.
TEST_F(Selecao, UnreadableFileLeavesTheCurrentLanguage) {
    Idioma* atual = g->carregar(indiceDe("English"));
    std::filesystem::remove(pasta.caminho / "Portugues.idm");
    EXPECT_THROW(g->carregar(indiceDe("Portugu\xEAs (Brasil)")), EFOpenError);
    EXPECT_EQ(g->obterIdiomaAtual(), atual);
    EXPECT_EQ(g->obterIndiceAtual(), indiceDe("English"));
}

// A first start takes the desktop's language when a file serves it; a file
// without a locale code is only ever offered by the chooser.
TEST(PrimeiroInicio, TheDesktopsLocalePicksTheLanguageThatServesIt) {
    // es.idm writes its locale code quoted and in capitals. It still serves es_AR, so quotes are
    // dropped and case is ignored when codes are compared.
    PastaTemporaria pasta;
    pasta.escrever("pt.idm", idm("Portugu\xEAs", "codLocalidade=pt\r\n"));
    pasta.escrever("ptpt.idm", idm("Portugu\xEAs (Portugal)", "codLocalidade=pt_PT\r\n"));
    pasta.escrever("es.idm", idm("Espa\xF1ol", "codLocalidade=\"ES\"\r\n"));
    pasta.escrever("eo.idm", idm("Esperanto"));
    Janela janela;
    GerenciadorIdiomas g(pasta.diretorio, janela.ganchos());
    // Maps an index to its name, and -1 to "-" so that no match reads plainly in the failure
    // output.
    auto nome = [&](int i) { return i < 0 ? std::string("-") : g.obterNomesIdiomas()[static_cast<std::size_t>(i)]; };
    const struct {
        const char* localidade;
        const char* idioma;  // "-": none
    } casos[] = {
        {"pt_BR.UTF-8", "Portugu\xEAs"},
        {"pt", "Portugu\xEAs"},
        {"PT_br@euro", "Portugu\xEAs"},
        {"pt-BR", "Portugu\xEAs"},
        {"pt_PT.UTF-8", "Portugu\xEAs (Portugal)"},  // the closer code wins
        {"es_AR.UTF-8", "Espa\xF1ol"},
        {"est_EE", "-"},
        {"eo", "-"},  // Esperanto's file names no locale
        {"C.UTF-8", "-"},
        {"POSIX", "-"},
        {"", "-"},
    };
    // The expectations show the matching: the language part before _, -, . or @ must equal the
    // file's code, so est_EE does not match es. A file with the longer code pt_PT wins over pt for
    // pt_PT. C, POSIX and an empty locale match nothing.
    for (const auto& c : casos) EXPECT_EQ(nome(g.indicePelaLocalidade(c.localidade)), c.idioma) << c.localidade;
}

// LC_ALL is read first, then LC_MESSAGES, then LANG, and an empty value counts as unset. Any other
// name returns de_DE, so a wrong variable being read would show up. With none set, the result is
// "".
TEST(PrimeiroInicio, TheDesktopsLanguageComesFromTheFirstSetVariable) {
    const struct {
        const char *lcAll, *lcMessages, *lang, *esperada;
    } casos[] = {
        {"es_ES.UTF-8", "pt_BR.UTF-8", "en_US.UTF-8", "es_ES.UTF-8"},
        {nullptr, "pt_BR.UTF-8", "en_US.UTF-8", "pt_BR.UTF-8"},
        {"", "", "en_US.UTF-8", "en_US.UTF-8"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : casos) {
        auto ler = [&](const char* nome) -> const char* {
            const std::string n = nome;
            return n == "LC_ALL" ? c.lcAll : n == "LC_MESSAGES" ? c.lcMessages : n == "LANG" ? c.lang : "de_DE";
        };
        // For example, the second row has LC_ALL unset, so LC_MESSAGES gives pt_BR.UTF-8 even
        // though LANG is also set.
        EXPECT_EQ(GerenciadorIdiomas::localidadeDoAmbiente(ler), c.esperada);
    }
}

TEST(PrimeiroInicio, WithoutAMatchTheChooserOpensQuietlyOnItsFirstEntry) {
    PastaTemporaria pasta;
    pasta.escrever("pt.idm", idm("Portugu\xEAs", "codLocalidade=pt\r\n"));
    pasta.escrever("en.idm", idm("English", "codLocalidade=en\r\n"));
    {
        Janela janela;
        GerenciadorIdiomas g(pasta.diretorio, janela.ganchos());
        Idioma* idioma = g.selecionarPelaLocalidade("pt_BR.UTF-8");
        ASSERT_NE(idioma, nullptr);
        EXPECT_EQ(idioma->obterNomeIdioma(), "Portugu\xEAs");
        EXPECT_EQ(janela.escolhas, 0);
        EXPECT_TRUE(janela.mensagens.empty());
    }
    {
        Janela janela;
        // Unlike the not-found path, an unmatched locale opens the chooser with its first entry
        // marked (0) and shows no message. The answer 1 is then loaded.
        janela.resposta = 1;
        GerenciadorIdiomas g(pasta.diretorio, janela.ganchos());
        ASSERT_NE(g.selecionarPelaLocalidade("de_DE.UTF-8"), nullptr);
        EXPECT_EQ(janela.escolhas, 1);
        EXPECT_EQ(janela.indiceMostrado, 0);
        EXPECT_TRUE(janela.mensagens.empty());
        EXPECT_EQ(g.obterIndiceAtual(), 1);
    }
    {
        // Nothing chosen: the program cannot start, and says why.
        Janela janela;
        GerenciadorIdiomas g(pasta.diretorio, janela.ganchos());
        // An empty locale with the chooser cancelled (Janela's default answer is -1) shows only
        // kNaoInicializada, not kNaoEncontrado.
        EXPECT_EQ(g.selecionarPelaLocalidade(""), nullptr);
        EXPECT_EQ(janela.vistas(), std::vector<std::string>{msg::kNaoInicializada});
        EXPECT_TRUE(janela.termino);
    }
}

// Display names differing only in case are both listed. Selection takes index 0, and the k value
// equals that file's stem, which shows which file was actually read.
TEST(Selecao2, SameDisplayNameTwiceUsesTheFirstDiscovered) {
    PastaTemporaria pasta;
    pasta.escrever("A.idm", idm("Igual", "[s]\r\nk=A\r\n"));
    pasta.escrever("B.idm", idm("igual", "[s]\r\nk=B\r\n"));
    Janela janela;
    GerenciadorIdiomas g(pasta.diretorio, janela.ganchos());
    ASSERT_EQ(g.obterNomesIdiomas().size(), 2u);
    ASSERT_NE(g.selecionar("IGUAL"), nullptr);
    EXPECT_EQ(g.obterIndiceAtual(), 0);
    EXPECT_EQ(g.obterTexto("s", "k"), g.obterArquivosIdiomas()[0]);
}

// Pictures are read through the current language, and its broken-picture message reaches the
// manager's mostrarMensagem hook.
TEST(Selecao2, PicturesGoThroughTheCurrentLanguageWithItsMessageHook) {
    PastaTemporaria pasta;
    const auto jpeg = teste_idiomas::jpegDe(250, 250);
    pasta.escrever("E.dat", std::string(jpeg.begin(), jpeg.end()));
    // quebrada points at a single byte at offset 0, a range too short to hold a JPEG, so it is a
    // broken reference.
    pasta.escrever("E.idm", idm("E", "[fmEntrada]\r\nimgEntrada=0," + std::to_string(jpeg.size()) +
                                         "\r\nquebrada=0,1\r\n"));
    Janela janela;
    GerenciadorIdiomas g(pasta.diretorio, janela.ganchos());
    ASSERT_NE(g.selecionar("e"), nullptr);
    const auto imagem = g.obterImagem("fmEntrada", "imgEntrada");
    ASSERT_NE(imagem, nullptr);
    EXPECT_EQ(imagem->width, 250);
    // Asked twice, the broken reference produces only one message in total.
    EXPECT_EQ(g.obterImagem("fmEntrada", "quebrada"), nullptr);
    EXPECT_EQ(g.obterImagem("fmEntrada", "quebrada"), nullptr);
    ASSERT_EQ(janela.mensagens.size(), 1u);
    EXPECT_EQ(janela.mensagens[0].texto, msg::arquivoCorrompido());
}

}  // namespace
