/*
 * Checks how the error report is built from a failure's class name and message, a version text and
 * an optional language manager, and how a caught exception becomes those details. montarRelatorio
 * takes localized text and the longer title only when the manager has a current language, and
 * otherwise falls back to built-in English text. In both cases the version is added inside the
 * quoted details only when it is not empty. descreverFalha gives a class name and message for the
 * exception types it knows, and nothing for other thrown values or a null pointer.
 */
#include "app/relatorio_erro.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "i18n/gerenciador_idiomas.h"
#include "platform/core/exceptions.h"
#include "tests/app/fixture.h"

namespace {

// The built-in English text used when no current language can supply one; the quoted details
// follow it after a line break.
const std::string kComDetalhes =
    "An error has occurred in your application.\r\n"
    "If the problem persist, please contact us: suporte@zelmora.com.br.\r\n\r\nError information:";
const std::string kSemDetalhes =
    "An error has occurred in your application.\r\n"
    "If the problem persist, please contact us: suporte@zelmora.com.br.";

// A language file in a folder of its own; with carregar false the manager exists but has no
// current language, which is the case between a loaded manager and none at all.
struct IdiomaCarregado {
    teste_app::PastaTemporaria pasta;
    std::unique_ptr<GerenciadorIdiomas> gerenciador;
    explicit IdiomaCarregado(bool carregar) {
        pasta.escrever("pt.idm", teste_app::idiomaPortugues());
        // Empty hooks: nothing in these tests shows a message or asks for a choice.
        gerenciador = std::make_unique<GerenciadorIdiomas>(pasta.diretorio, GerenciadorIdiomas::Ganchos{});
        if (carregar) gerenciador->carregar(0);
    }
};

// The four cases are: a loaded language with a version, a loaded language without one, a manager
// with no current language, and no manager. Only the first two give localized text and the longer
// title.
TEST(RelatorioErro, ComDetalhesNosQuatroCasos) {
    IdiomaCarregado comIdioma(true), semIdiomaAtual(false);
    const DetalhesFalha falha{"EListError", "List index out of bounds (7)"};
    struct Caso {
        const GerenciadorIdiomas* idiomas;
        std::string versao, texto, titulo;
    } casos[] = {
        {comIdioma.gerenciador.get(), "2.0.3.0",
         "Ocorreu um erro.\r\nContate-nos.\r\n\" EListError (List index out of bounds (7)), v2.0.3.0 \"",
         "Zelmora Quindral 2.0"},
        {comIdioma.gerenciador.get(), "",
         "Ocorreu um erro.\r\nContate-nos.\r\n\" EListError (List index out of bounds (7)) \"", "Zelmora Quindral 2.0"},
        {semIdiomaAtual.gerenciador.get(), "2.0.3.0",
         kComDetalhes + "\r\n\" EListError (List index out of bounds (7)), v2.0.3.0 \"", "Zelmora Quindral"},
        {nullptr, "", kComDetalhes + "\r\n\" EListError (List index out of bounds (7)) \"", "Zelmora Quindral"},
    };
    for (const Caso& c : casos) {
        const RelatorioErro r = montarRelatorio(falha, c.versao, c.idiomas);
        EXPECT_EQ(r.texto, c.texto);
        EXPECT_EQ(r.titulo, c.titulo);
    }
}

TEST(RelatorioErro, SemDetalhesIgnoraOIdioma) {
    RelatorioErro r = montarRelatorioSemDetalhes("2.0.3.0");
    // A version alone still gets the heading and is quoted. An empty version drops both, leaving
    // only the plain text.
    EXPECT_EQ(r.texto, kSemDetalhes + "\r\n\r\nError information:\r\n\" v2.0.3.0 \"");
    EXPECT_EQ(r.titulo, "Zelmora Quindral");
    r = montarRelatorioSemDetalhes("");
    EXPECT_EQ(r.texto, kSemDetalhes);
    EXPECT_EQ(r.titulo, "Zelmora Quindral");
}

TEST(RelatorioErro, NomeDaClasseConcreta) {
    const auto de = [](auto falha) { return descreverFalha(std::make_exception_ptr(falha)); };

    // The reported name is the thrown object's own class, not a base class.
    auto d = de(EFOpenError("x.idm"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->nomeClasse, "EFOpenError");
    EXPECT_EQ(d->mensagem, "x.idm");

    d = de(EInOutError("", 4));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->nomeClasse, "EInOutError");
    EXPECT_EQ(d->mensagem, "");

    d = de(std::out_of_range("vector"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->nomeClasse, "std::out_of_range");
    EXPECT_EQ(d->mensagem, "vector");

    // A thrown int is not an exception object, so it gets no description, the same as a null
    // exception pointer.
    EXPECT_FALSE(de(42));
    EXPECT_FALSE(descreverFalha(nullptr));
}

// Our messages are 8-bit text already; the standard library's carry the
// system's UTF-8 paths and texts, which must read right in the message box.
TEST(RelatorioErro, MensagensDoSistemaEmTextoDoPrograma) {
    const auto de = [](auto falha) { return descreverFalha(std::make_exception_ptr(falha))->mensagem; };
    // Text that is already 8-bit passes through unchanged.
    EXPECT_EQ(de(EFOpenError("Jo\xE3o.idm")), "Jo\xE3o.idm");
    const std::string caminho = "/home/jo\xC3\xA3o/\xE2\x82\xAC/\xE2\x98\x83.idm";  // João, euro, snowman
    const std::string mensagem =
        de(std::filesystem::filesystem_error("cannot open", caminho, std::make_error_code(std::errc::io_error)));
    // The UTF-8 path from the standard library must come back converted to the program's 8-bit
    // text.
    EXPECT_THAT(mensagem, ::testing::HasSubstr("/home/jo\xE3o/\x80/\xBF.idm"));
    // A byte that occurs only in the UTF-8 original must be gone, which shows the text was
    // converted rather than copied.
    EXPECT_THAT(mensagem, ::testing::Not(::testing::HasSubstr("\xC3")));
}

}  // namespace
