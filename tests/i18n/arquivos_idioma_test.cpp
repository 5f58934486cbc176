// The language files the build puts in the application folder: both are
// found, and each carries every text and picture the windows read.

#include <gtest/gtest.h>

#include <algorithm>

#include "i18n/gerenciador_idiomas.h"
#include "i18n/suporte.h"
#include "tests/i18n/catalogo_idioma.h"
#include "tests/i18n/fixture.h"

namespace {

const std::string kPasta = QUINDRAL_APP_DIR "/";

using catalogo_idioma::kImagens;
using catalogo_idioma::kTextos;

TEST(ArquivosIdioma, EveryShippedLanguageIsDiscovered) {
    teste_idiomas::Janela janela;
    GerenciadorIdiomas g(kPasta, janela.ganchos());
    auto nomes = g.obterNomesIdiomas();
    std::sort(nomes.begin(), nomes.end());
    EXPECT_EQ(nomes, (std::vector<std::string>{"English", "Espa\xF1ol", "Portugu\xEAs (Brasil)"}));
    EXPECT_TRUE(janela.mensagens.empty());
}

// A first start on a desktop in each shipped language starts in it, with no
// chooser and no message; any other desktop gets the chooser.
TEST(ArquivosIdioma, FirstStartTakesTheDesktopsLanguage) {
    const struct {
        const char* lang;
        const char* idioma;  // nullptr: the chooser
    } casos[] = {
        {"pt_BR.UTF-8", "Portugu\xEAs (Brasil)"}, {"pt_PT.UTF-8", "Portugu\xEAs (Brasil)"},
        {"es_ES.UTF-8", "Espa\xF1ol"},            {"es_MX", "Espa\xF1ol"},
        {"en_US.UTF-8", "English"},               {"en_GB.ISO-8859-1", "English"},
        {"de_DE.UTF-8", nullptr},                 {"C.UTF-8", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lang);
        teste_idiomas::Janela janela;
        janela.resposta = 0;  // OK on the chooser's first entry
        GerenciadorIdiomas g(kPasta, janela.ganchos());
        const std::string localidade = GerenciadorIdiomas::localidadeDoAmbiente(
            [&](const char* nome) { return std::string(nome) == "LANG" ? c.lang : nullptr; });
        Idioma* idioma = g.selecionarPelaLocalidade(localidade);
        EXPECT_TRUE(janela.mensagens.empty());
        if (c.idioma) {
            ASSERT_NE(idioma, nullptr);
            EXPECT_EQ(idioma->obterNomeIdioma(), c.idioma);
            EXPECT_EQ(janela.escolhas, 0);
        } else {
            EXPECT_EQ(janela.escolhas, 1);
            EXPECT_EQ(janela.indiceMostrado, 0);
        }
    }
}

class Completo : public ::testing::TestWithParam<const char*> {};

TEST_P(Completo, EveryTextAndPictureIsThere) {
    const std::string stem = GetParam();
    std::vector<std::string> avisos;
    const Idioma idioma(kPasta, stem + ".idm", stem + ".dat",
                        [&](const std::string& t, const std::string&) { avisos.push_back(t); });
    EXPECT_FALSE(idioma.obterNomeIdioma().empty());
    for (const auto& t : kTextos)
        EXPECT_FALSE(idioma.obterTexto(t.secao, t.chave).empty()) << t.secao << "/" << t.chave;
    for (const auto& i : kImagens) {
        const auto imagem = idioma.obterImagem(i.secao, i.chave);
        ASSERT_NE(imagem, nullptr) << i.secao << "/" << i.chave;
        EXPECT_EQ(imagem->width, i.largura) << i.chave;
        EXPECT_EQ(imagem->height, i.altura) << i.chave;
        // Drawn again at twice the size, sharp on a 200 % desktop.
        ASSERT_NE(imagem->doubleDensity, nullptr) << i.chave;
        EXPECT_EQ(imagem->doubleDensity->width, 2 * i.largura) << i.chave;
        EXPECT_EQ(imagem->doubleDensity->height, 2 * i.altura) << i.chave;
    }
    EXPECT_TRUE(avisos.empty());
    // Texts are plain Windows-1252, the support address filled in.
    EXPECT_NE(idioma.obterTexto("geral", "erroGeral").find(kEmailSuporte), std::string::npos);
    EXPECT_EQ(idioma.obterTexto("geral", "erroGeral").find('{'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Idiomas, Completo, ::testing::Values("English", "Portugues", "Espanol"));

}  // namespace
