// The start-up of the real program, headless (programa_fixture.h).
#include "tests/app/programa_fixture.h"

namespace {

using namespace teste_programa;

const std::string kTitulo = std::string(mensagens_idioma::kTitulo) + " | ";

TEST_F(Programa, SemArquivosDeIdiomaSoUmaMensagem) {
    EXPECT_EQ(executar(), 0);
    EXPECT_THAT(mensagens, ElementsAre(kTitulo + mensagens_idioma::kNenhumArquivo));
    EXPECT_EQ(janelasCriadas, 0);
    EXPECT_FALSE(splashNaEspera);
}

TEST_F(Programa, NomeNaoEncontradoEscolhaCancelada) {
    pasta.escrever("pt.idm", teste_app::idiomaPortugues());
    pasta.escrever("quindral.ini", "[geral]\r\nidioma=Klingon\r\n");
    quandoVisivel<TformListaIdiomas>([](TformListaIdiomas& l) { l.btnCancelar->click(); });
    EXPECT_EQ(executar(), 0);
    EXPECT_EQ(escolhas, 1);
    EXPECT_THAT(mensagens, ElementsAre(kTitulo + mensagens_idioma::kNaoEncontrado,
                                       kTitulo + mensagens_idioma::kNaoInicializada));
    EXPECT_EQ(janelasCriadas, 0);
}

// First start on a desktop no language file serves: the chooser, the splash during the wait and while the
// windows are built, the main window until its close button, and the
// choice remembered in the settings file.
TEST_F(Programa, PrimeiroInicioAte96PPPDoEscolhaAoArquivoDeConfiguracoes) {
    pasta.escrever("en.idm", teste_app::idiomaPortugues("English"));
    pasta.escrever("pt.idm", teste_app::idiomaPortugues("Portugues"));
    int linhaInicial = -2;
    quandoVisivel<TformListaIdiomas>([&linhaInicial](TformListaIdiomas& l) {
        linhaInicial = l.listaIdiomas->itemIndex();
        l.listaIdiomas->setCurrentRow(l.listaIdiomas->count() - 1);
        l.btnOk->click();
    });
    quandoVisivel<TformPrincipal>([](TformPrincipal& p) { p.btnSairClick(); });
    EXPECT_EQ(executar(), 0);

    // Nothing was chosen before, so nothing is "not found"; OK on the
    // chooser as it opens already chooses.
    EXPECT_THAT(mensagens, ElementsAre());
    EXPECT_EQ(linhaInicial, 0);
    EXPECT_TRUE(splashNaEspera);
    EXPECT_EQ(espera, std::chrono::milliseconds(1000));
    EXPECT_TRUE(splashDuranteJanelas);
    EXPECT_EQ(janelasCriadas, 1);
    EXPECT_EQ(visivel<TformSplash>(), nullptr);
    const std::string escolhido = gerenciador->obterIdiomaAtual()->obterNomeIdioma();
    EXPECT_EQ(ini(), "[geral]\r\nidioma=" + escolhido + "\r\nafinacaoSelecionada=0\r\ntipoSistema=0\r\n");
}

TEST_F(Programa, Acima96PPPSoAMensagemDeResolucao) {
    pasta.escrever("pt.idm", teste_app::idiomaPortugues());
    pasta.escrever("quindral.ini", "[geral]\r\nidioma=portugues\r\n");
    platform::ui::setScreenPixelsPerInchForTests(97);
    EXPECT_EQ(executar(), 0);
    EXPECT_THAT(mensagens, ElementsAre("Zelmora Quindral 2.0 | Use 96 PPP."));
    EXPECT_FALSE(splashNaEspera);
    EXPECT_EQ(janelasCriadas, 0);
}

// The main window keeps the tuning index and correction mode it read.
TEST_F(Programa, JanelaPrincipalMinimaGuardaAoFechar) {
    pasta.escrever("pt.idm", teste_app::idiomaPortugues());
    pasta.escrever("quindral.ini", "[geral]\r\nidioma=PORTUGUES\r\nafinacaoSelecionada=3\r\ntipoSistema=2\r\nx=1\r\n");
    quandoVisivel<TformPrincipal>([this](TformPrincipal& p) {
        EXPECT_EQ(p.size(), QSize(802, 532));
        EXPECT_TRUE(p.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(p.caption(), "Zelmora Quindral 2.0");
        EXPECT_EQ(platform::ui::title(), "Quindral");
        EXPECT_EQ(platform::ui::mainWindow(), &p);
        p.btnSairClick();
    });
    EXPECT_EQ(executar(), 0);
    EXPECT_TRUE(mensagens.empty());
    EXPECT_EQ(ini(), "[geral]\r\nidioma=Portugues\r\nafinacaoSelecionada=3\r\ntipoSistema=2\r\n");
}

// The assistant and the chooser, opened by the main window's buttons, are
// its own windows for the window manager (transient for it), yet still
// separate, centred, modal top-level windows of their own size.
TEST_F(Programa, AssistenteEEscolhaDeAfinacaoPertencemAJanelaPrincipal) {
    pasta.escrever("pt.idm", teste_app::idiomaPortugues());
    pasta.escrever("quindral.ini", "[geral]\r\nidioma=Portugues\r\n");
    std::vector<std::string> vistas;
    const auto conferir = [&](platform::ui::Form& dialogo, QSize tamanho) {
        vistas.push_back(dialogo.metaObject()->className());
        EXPECT_TRUE(dialogo.isWindow());
        EXPECT_EQ(dialogo.parentWidget(), principal);
        EXPECT_TRUE(dialogo.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(dialogo.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialogo.size(), tamanho);
        const QRect tela = QGuiApplication::primaryScreen()->geometry();
        EXPECT_EQ(dialogo.pos(), tela.topLeft() + QPoint((tela.width() - tamanho.width()) / 2,
                                                         (tela.height() - tamanho.height()) / 2));
        const QWindow* janela = dialogo.windowHandle();
        EXPECT_EQ(janela ? janela->transientParent() : nullptr, principal->windowHandle());
        dialogo.closeForm();
    };
    quandoVisivel<TformPrincipal>([&](TformPrincipal& p) {
        quandoVisivel<TformAssistente>([&](TformAssistente& a) { conferir(a, {393, 331}); });
        p.btnAssistenteClick();
        quandoVisivel<TformAfinacoes>([&](TformAfinacoes& a) { conferir(a, {381, 317}); });
        p.btnAfinacoesClick();
        p.btnSairClick();
    });
    EXPECT_EQ(executar(), 0);
    EXPECT_THAT(vistas, ElementsAre("TformAssistente", "TformAfinacoes"));
}

// A failure while the windows are built: the splash goes, the localized
// report shows (this test executable has no version block), no loop runs.
TEST_F(Programa, FalhaAoCriarJanelasRelatadaNoIdioma) {
    pasta.escrever("pt.idm", teste_app::idiomaPortugues());
    pasta.escrever("quindral.ini", "[geral]\r\nidioma=Portugues\r\n");
    falhaAoCriar = [] { throw EListError("List index out of bounds (9)"); };
    EXPECT_EQ(executar(), 0);
    EXPECT_THAT(mensagens, ElementsAre("Zelmora Quindral 2.0 | Ocorreu um erro.\r\nContate-nos.\r\n"
                                       "\" EListError (List index out of bounds (9)) \""));
    EXPECT_EQ(visivel<TformSplash>(), nullptr);
    EXPECT_EQ(ini(), "[geral]\r\nidioma=Portugues\r\n");
}

}  // namespace
