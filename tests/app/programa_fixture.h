#pragma once
// The start-up of the real program, headless: the real services (settings
// file, language manager with the real chooser, message boxes read through
// the window layer's hook, splash, application object) on a private
// application folder, with the program's windows on the stepped capture
// device and the recording MIDI library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <fstream>
#include <sstream>

#include "app/form_splash.h"
#include "app/inicializacao.h"
#include "app/janelas_programa.h"
#include "app/servicos_padrao.h"
#include "i18n/gerenciador_idiomas.h"
#include "i18n/lista_idiomas.h"
#include "i18n/mensagens.h"
#include "platform/core/exceptions.h"
#include "platform/files/files.h"
#include "platform/ui/application.h"
#include "platform/ui/list_box.h"
#include "platform/wavein/stepped_device.h"
#include "tests/app/fixture_qt.h"
#include "tunings/gerenciador_afinacoes.h"
#include "tunings/xml_afinacao_parser.h"

namespace teste_programa {

using ::testing::ElementsAre;

// Four guitar tunings, so a remembered index of 3 stays as it is.
inline const char* const kAfinacoes =
    "<?xml version=\"1.0\"?><afinacoes>"
    "<Afinacao><instrumento>Violao</instrumento><numeroCordas>6</numeroCordas>"
    "<frequenciasMIDI><n>40</n><n>45</n><n>50</n><n>55</n><n>59</n><n>64</n></frequenciasMIDI></Afinacao>"
    "<Afinacao><instrumento>Violao</instrumento><numeroCordas>6</numeroCordas>"
    "<frequenciasMIDI><n>38</n><n>45</n><n>50</n><n>55</n><n>59</n><n>64</n></frequenciasMIDI></Afinacao>"
    "<Afinacao><instrumento>Baixo</instrumento><numeroCordas>4</numeroCordas>"
    "<frequenciasMIDI><n>28</n><n>33</n><n>38</n><n>43</n></frequenciasMIDI></Afinacao>"
    "<Afinacao><instrumento>Baixo</instrumento><numeroCordas>5</numeroCordas>"
    "<frequenciasMIDI><n>23</n><n>28</n><n>33</n><n>38</n><n>43</n></frequenciasMIDI></Afinacao>"
    "</afinacoes>";

// The program's windows on a tunings catalogue of the test's folder and the
// recording stand-in of the MIDI library.
struct Janelas {
    Janelas(GerenciadorIdiomas& g, const std::filesystem::path& pasta)
        : leitor([&g](const std::string& s, const std::string& k) { return g.obterTexto(s, k); }),
          catalogo(leitor, pasta / "Afinacoes.xml"),
          programa(g, {&catalogo, MIDI_STANDIN_DIR}) {}
    XMLAfinacaoParser leitor;
    GerenciadorAfinacoes catalogo;
    JanelasPrograma programa;
};

template <class T>
T* visivel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

class Programa : public ::testing::Test {
protected:
    void SetUp() override {
        teste_app::iniciarQt();
        pasta.escrever("Afinacoes.xml", kAfinacoes);
        platform::ui::resetTerminateForTests();
        lista = std::make_unique<TformListaIdiomas>();
        platform::ui::setMessageBoxHookForTests(
            [this](const std::string& texto, const std::string& titulo) { mensagens.push_back(titulo + " | " + texto); });
        // The screen's own answer only where a test runs on a screen set up
        // for it; every other test sees a 96-dpi screen.
        if (!telaReal) platform::ui::setScreenPixelsPerInchForTests(96);
    }
    void TearDown() override {
        platform::ui::setMessageBoxHookForTests({});
        platform::ui::setScreenPixelsPerInchForTests(std::nullopt);
        platform::ui::resetTerminateForTests();
    }

    // The real services, with a manager of its own on the private folder
    // (the process-wide one would outlive this test) and the real chooser.
    int executar() {
        const platform::files::ExecutablePathOverride exe(pasta.caminho / "quindral");
        ServicosInicializacao s = servicosPadrao([this]() -> std::shared_ptr<void> {
            splashDuranteJanelas = visivel<TformSplash>() != nullptr;
            ++janelasCriadas;
            if (falhaAoCriar) falhaAoCriar();
            auto j = std::make_shared<Janelas>(*gerenciador, pasta.caminho);
            principal = &j->programa.principal;
            return j;
        });
        s.idiomas = [this]() -> GerenciadorIdiomas& {
            GerenciadorIdiomas::Ganchos g;
            g.mostrarMensagem = &platform::ui::showMessage;
            g.solicitarTermino = &platform::ui::requestTerminate;
            g.terminoSolicitado = &platform::ui::terminateRequested;
            g.escolher = [this](const std::vector<std::string>& nomes, int indice) {
                ++escolhas;
                return lista->escolher(nomes, indice);
            };
            gerenciador = std::make_unique<GerenciadorIdiomas>(platform::files::executableDirectory(), g);
            return *gerenciador;
        };
        s.esperar = [this](std::chrono::milliseconds ms) {
            splashNaEspera = visivel<TformSplash>() != nullptr;
            espera = ms;
        };
        return executarInicializacao(s);
    }

    // Acts on the first visible window of type T once the loop shows it.
    template <class T>
    void quandoVisivel(std::function<void(T&)> acao) {
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [timer, acao] {
            if (T* t = visivel<T>()) {
                timer->deleteLater();
                timer->stop();
                acao(*t);
            }
        });
        timer->start(10);
    }

    std::string ini() const {
        std::ifstream f(pasta.caminho / "quindral.ini", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    platform::wavein::SteppedDevice microfone;  // the main window's capture
    teste_app::PastaTemporaria pasta;
    std::unique_ptr<TformListaIdiomas> lista;
    std::unique_ptr<GerenciadorIdiomas> gerenciador;
    std::vector<std::string> mensagens;
    int escolhas = 0, janelasCriadas = 0;
    bool splashNaEspera = false, splashDuranteJanelas = false;
    std::chrono::milliseconds espera{0};
    TformPrincipal* principal = nullptr;
    std::function<void()> falhaAoCriar;
    bool telaReal = false;
};

}  // namespace teste_programa
