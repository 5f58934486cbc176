// Zelmora Quindral: the program's entry point.

#include <csignal>
#include <cstdio>

#include <memory>

#include "app/inicializacao.h"
#include "app/janelas_programa.h"
#include "app/linha_comando.h"
#include "app/servicos_padrao.h"
#include "audio/audio_message_box.h"
#include "i18n/gerenciador_idiomas.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
    if (const auto pronto = responderLinhaComando(argc, argv, stdout)) return *pronto;
    // Under a file size limit (ulimit -f) a write past it must fail and be
    // handled as a full disk is, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Qt needs its application object before any window, the language
    // chooser included, so it is set up first.
    platform::ui::initialize(argc, argv);
    // The recorder's own messages (its automatic start) show as the
    // program's message boxes.
    SetAudioMessageBox(&platform::ui::showMessage);
    return executarInicializacao(servicosPadrao(
        [] { return std::make_shared<JanelasPrograma>(GerenciadorIdiomas::instancia()); }));
}
