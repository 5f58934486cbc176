/*
 * Binds each start-up service to the real settings, language manager, screen and Qt calls, and
 * takes the window factory from the caller. The splash service creates the splash window and pumps
 * events until it is drawn. It has to be drawn by then because the wait that follows blocks the
 * thread and processes no events.
 */
#include "app/servicos_padrao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <thread>

#include "app/form_splash.h"
#include "common/versao_programa.h"
#include "i18n/gerenciador_idiomas.h"
#include "platform/ui/application.h"
#include "settings/configuracoes_usuario.h"

void mostrarEPintar(QWidget& janela) {
    janela.show();
    // A window is drawn only once the window system has mapped it; give it
    // a moment, but never hang on a display that does not answer.
    QElapsedTimer relogio;
    relogio.start();
    // Loops for at most about 500 ms, processing non-input events for up to 10 ms at a time, until
    // the native window exists and is exposed. User input is excluded, so clicks made meanwhile
    // are not handled here.
    while (relogio.elapsed() < 500 && !(janela.windowHandle() && janela.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    // repaint draws at once rather than scheduling a paint, and the last processEvents pushes that
    // drawing out to the display.
    janela.repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

ServicosInicializacao servicosPadrao(std::function<std::shared_ptr<void>()> criarJanelas) {
    ServicosInicializacao s;
    s.lerIdioma = [] { return ConfiguracoesUsuario::lerIdioma(); };
    s.localidade = [] { return GerenciadorIdiomas::localidadeDoAmbiente(&std::getenv); };
    s.idiomas = []() -> GerenciadorIdiomas& { return GerenciadorIdiomas::instancia(); };
    s.pixelsPorPolegada = [] { return platform::ui::screenPixelsPerInch(); };
    s.mostrarMensagem = [](const std::string& texto, const std::string& titulo) {
        platform::ui::showMessage(texto, titulo);
    };
    s.mostrarSplash = []() -> std::shared_ptr<void> {
        auto splash = std::make_shared<TformSplash>(GerenciadorIdiomas::instancia());
        mostrarEPintar(*splash);
        // Returned as shared_ptr<void>, so releasing it, as the start-up sequence does once the
        // windows exist, destroys and closes the splash.
        return splash;
    };
    s.esperar = [](std::chrono::milliseconds tempo) { std::this_thread::sleep_for(tempo); };
    s.definirTitulo = [](const std::string& titulo) { platform::ui::setTitle(titulo); };
    s.criarJanelas = std::move(criarJanelas);
    s.executarLaco = [] { platform::ui::run(); };
    s.obterVersao = [] { return obterVersaoPrograma(); };
    return s;
}
