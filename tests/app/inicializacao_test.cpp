// The start-up sequence with recording services and a real language manager
// on a private folder; the manager's hooks behave as the window layer does
// (a message box or the chooser opened while termination is pending closes
// at once).
#include "app/inicializacao.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "i18n/gerenciador_idiomas.h"
#include "i18n/mensagens.h"
#include "platform/core/exceptions.h"
#include "tests/app/fixture.h"

namespace {

using ::testing::ElementsAre;

// Runs the start-up sequence once, with every service and hook logging its name into passos, so
// each test checks both which steps ran and in what order. The other fields are the answers the
// services give, set before executar is called.
struct Programa {
    teste_app::PastaTemporaria pasta;
    std::vector<std::string> passos;
    std::string idiomaGuardado;
    std::string localidade;
    int ppp = 96;
    // The index the chooser returns; the default -1 cancels it.
    int respostaEscolha = -1;
    // Set by the manager's solicitarTermino hook. From then on, messages are logged as closed and
    // the chooser answers -1.
    bool termino = false;
    std::function<void()> aoCriarJanelas = [] {};
    std::string versao = "2.0.3.0";
    std::unique_ptr<GerenciadorIdiomas> gerenciador;

    // A message the user would have had to read, or one that closed at once.
    void mensagem(const std::string& texto, const std::string& titulo) {
        // The prefix separates a message the user had to read from one that closed at once because
        // termination was already requested.
        passos.push_back((termino ? "fechada: " : "mensagem: ") + titulo + " | " + texto);
    }

    ServicosInicializacao servicos() {
        ServicosInicializacao s;
        s.lerIdioma = [this] { passos.push_back("lerIdioma"); return idiomaGuardado; };
        s.localidade = [this] { passos.push_back("localidade"); return localidade; };
        // The manager is built on the first call and the same one is returned afterwards, so tests
        // can inspect it through gerenciador after executar.
        s.idiomas = [this]() -> GerenciadorIdiomas& {
            if (!gerenciador) {
                GerenciadorIdiomas::Ganchos g;
                g.mostrarMensagem = [this](const std::string& t, const std::string& ti) { mensagem(t, ti); };
                g.solicitarTermino = [this] { termino = true; };
                g.terminoSolicitado = [this] { return termino; };
                g.escolher = [this](const std::vector<std::string>&, int indice) {
                    // With no remembered language, the log shows the entry the chooser opens on
                    // (escolher 0, escolher -1); with one remembered, it shows just escolher.
                    passos.push_back(idiomaGuardado.empty() ? "escolher " + std::to_string(indice) : "escolher");
                    return termino ? -1 : respostaEscolha;
                };
                gerenciador = std::make_unique<GerenciadorIdiomas>(pasta.diretorio, g);
            }
            return *gerenciador;
        };
        s.pixelsPorPolegada = [this] { return ppp; };
        s.mostrarMensagem = [this](const std::string& t, const std::string& ti) { mensagem(t, ti); };
        s.mostrarSplash = [this] {
            passos.push_back("splash");
            // A null handle with a logging deleter, so the log shows where executarInicializacao
            // releases the splash.
            return std::shared_ptr<void>(nullptr, [this](void*) { passos.push_back("splash fechado"); });
        };
        s.esperar = [this](std::chrono::milliseconds ms) { passos.push_back("esperar " + std::to_string(ms.count())); };
        s.definirTitulo = [this](const std::string& t) { passos.push_back("titulo '" + t + "'"); };
        s.criarJanelas = [this] {
            passos.push_back("janelas");
            aoCriarJanelas();
            // Likewise, releasing the windows handle logs janelas destruidas, which in a full run
            // comes after laco.
            return std::shared_ptr<void>(nullptr, [this](void*) { passos.push_back("janelas destruidas"); });
        };
        s.executarLaco = [this] { passos.push_back("laco"); };
        s.obterVersao = [this] { return versao; };
        return s;
    }

    int executar() { return executarInicializacao(servicos()); }
};

const std::string kTituloIdioma = mensagens_idioma::kTitulo;

TEST(Inicializacao, SequenciaCompletaA96PPP) {
    // Both spellings must give the same full run, so the remembered name is matched in any letter
    // case.
    for (const std::string guardado : {"Portugues", "PORTUGUES"}) {
        Programa p;
        p.pasta.escrever("pt.idm", teste_app::idiomaPortugues());
        p.idiomaGuardado = guardado;
        EXPECT_EQ(p.executar(), 0);
        EXPECT_THAT(p.passos, ElementsAre("lerIdioma", "splash", "esperar 1000", "titulo ''", "janelas",
                                          "splash fechado", "laco", "janelas destruidas"));
    }
}

TEST(Inicializacao, AcimaDe96PPPSoAMensagem) {
    Programa p;
    p.pasta.escrever("pt.idm", teste_app::idiomaPortugues());
    p.idiomaGuardado = "Portugues";
    // One point above 96 already stops start-up after the message, with no splash or windows.
    p.ppp = 97;
    EXPECT_EQ(p.executar(), 0);
    EXPECT_THAT(p.passos, ElementsAre("lerIdioma", "mensagem: Zelmora Quindral 2.0 | Use 96 PPP."));
}

TEST(Inicializacao, SemArquivosDeIdiomaUmaSoMensagem) {
    Programa p;
    EXPECT_EQ(p.executar(), 0);
    // With no .idm files, the locale is still asked and the chooser opens on entry -1. Cancelling
    // it ends the run with exit code 0 and no further message.
    EXPECT_THAT(p.passos,
                ElementsAre("lerIdioma", "mensagem: " + kTituloIdioma + " | " + mensagens_idioma::kNenhumArquivo,
                            "localidade", "escolher -1"));
}

TEST(Inicializacao, NomeNaoEncontradoEEscolhaCancelada) {
    Programa p;
    p.pasta.escrever("pt.idm", teste_app::idiomaPortugues());
    p.idiomaGuardado = "Klingon";
    EXPECT_EQ(p.executar(), 0);
    // A name no file matches gives the not-found message and then the chooser. Cancelling gives
    // the not-initialized message, and nothing else runs.
    EXPECT_THAT(p.passos,
                ElementsAre("lerIdioma", "mensagem: " + kTituloIdioma + " | " + mensagens_idioma::kNaoEncontrado,
                            "escolher", "mensagem: " + kTituloIdioma + " | " + mensagens_idioma::kNaoInicializada));
}

TEST(Inicializacao, NomeNaoEncontradoEIdiomaEscolhido) {
    Programa p;
    p.pasta.escrever("pt.idm", teste_app::idiomaPortugues());
    p.idiomaGuardado = "Klingon";
    p.respostaEscolha = 0;
    EXPECT_EQ(p.executar(), 0);
    EXPECT_THAT(p.passos, ElementsAre("lerIdioma", "mensagem: " + kTituloIdioma + " | " + mensagens_idioma::kNaoEncontrado,
                                      "escolher", "splash", "esperar 1000", "titulo ''", "janelas", "splash fechado",
                                      "laco", "janelas destruidas"));
}

// Nothing remembered: the desktop's language when a file serves it,
// otherwise the chooser on its first entry; never the not-found message.
TEST(Inicializacao, PrimeiroInicioPeloIdiomaDoDesktop) {
    // Only the opening steps are compared. pt_BR matches the pt file's codLocalidade and goes
    // straight to the splash; fr_FR matches nothing and opens the chooser on entry 0.
    const struct {
        const char* localidade;
        std::vector<std::string> passos;
    } casos[] = {
        {"pt_BR.UTF-8", {"lerIdioma", "localidade", "splash"}},
        {"fr_FR.UTF-8", {"lerIdioma", "localidade", "escolher 0", "splash"}},
    };
    for (const auto& c : casos) {
        Programa p;
        std::string pt = teste_app::idiomaPortugues();
        const std::string codigo = "codAplicacao=Quindral 2.0\r\n";
        // Inserts codLocalidade=pt just after the codAplicacao line, so only the pt file claims a
        // locale; the English file claims none.
        pt.insert(pt.find(codigo) + codigo.size(), "codLocalidade=pt\r\n");
        p.pasta.escrever("en.idm", teste_app::idiomaPortugues("English"));
        p.pasta.escrever("pt.idm", pt);
        p.localidade = c.localidade;
        p.respostaEscolha = 0;
        EXPECT_EQ(p.executar(), 0);
        // Stops the case before the prefix comparison could read past the end of passos.
        ASSERT_GE(p.passos.size(), c.passos.size());
        EXPECT_EQ(std::vector<std::string>(p.passos.begin(), p.passos.begin() + c.passos.size()), c.passos)
            << c.localidade;
        EXPECT_TRUE(p.gerenciador->temIdioma());
    }
}

// A failure while the windows are built: the splash is gone before the
// report shows, and nothing after the failing step runs.
TEST(Inicializacao, FalhaAoCriarJanelasERelatada) {
    struct Caso {
        std::function<void()> falha;
        std::string versao, mensagem;
    } casos[] = {
        {[] { throw EListError("List index out of bounds (3)"); }, "2.0.3.0",
         "mensagem: Zelmora Quindral 2.0 | Ocorreu um erro.\r\nContate-nos.\r\n"
         "\" EListError (List index out of bounds (3)), v2.0.3.0 \""},
        {[] { throw 42; }, "",
         "mensagem: Zelmora Quindral | An error has occurred in your application.\r\n"
         "If the problem persist, please contact us: suporte@zelmora.com.br."},
    };
    // The first case expects the Portuguese text naming the exception's class and message plus the
    // version. The second, an int thrown with an empty version, expects the fixed English text and
    // the shorter title.
    for (Caso& c : casos) {
        Programa p;
        p.pasta.escrever("pt.idm", teste_app::idiomaPortugues());
        p.idiomaGuardado = "Portugues";
        p.versao = c.versao;
        p.aoCriarJanelas = c.falha;
        EXPECT_EQ(p.executar(), 0);
        // The report follows splash fechado, and nothing comes after it: no laco, and no janelas
        // destruidas, since the failing step never returned the windows handle.
        EXPECT_THAT(p.passos, ElementsAre("lerIdioma", "splash", "esperar 1000", "titulo ''", "janelas",
                                          "splash fechado", c.mensagem));
    }
}

// A language file accepted at discovery that cannot be read when loaded:
// the failure reaches the report, which has no language to use.
TEST(Inicializacao, IdiomaIlegivelERelatadoEmIngles) {
    Programa p;
    p.pasta.escrever("pt.idm", teste_app::idiomaPortugues());
    p.idiomaGuardado = "Portugues";
    // The services are taken out so that idiomas can be wrapped. The real manager is built first,
    // then pt.idm is deleted before start-up loads it.
    auto s = p.servicos();
    auto idiomasReal = s.idiomas;
    s.idiomas = [&]() -> GerenciadorIdiomas& {
        GerenciadorIdiomas& g = idiomasReal();
        std::filesystem::remove(p.pasta.caminho / "pt.idm");
        return g;
    };
    EXPECT_EQ(executarInicializacao(s), 0);
    // Only lerIdioma and the report are logged, so the load failure ends start-up before the
    // splash.
    ASSERT_EQ(p.passos.size(), 2u);
    EXPECT_THAT(p.passos[1], ::testing::StartsWith("mensagem: Zelmora Quindral | An error has occurred"));
    // The report names EFOpenError and ends with the version, and it is in English because no
    // language was ever loaded.
    EXPECT_THAT(p.passos[1], ::testing::HasSubstr("Error information:\r\n\" EFOpenError ("));
    EXPECT_THAT(p.passos[1], ::testing::EndsWith("), v2.0.3.0 \""));
}

}  // namespace
