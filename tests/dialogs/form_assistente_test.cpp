// The setup assistant as a user meets it: pages, buttons and keys, the
// level meter on a hand-driven input device, and the volume-control button.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

#include <cstdint>
#include <tuple>
#include <vector>

#include "audio/recorder.h"
#include "audio/retomada_captura.h"
#include "dialogs/form_assistente.h"
#include "platform/ui/page_control.h"
#include "platform/ui/picture_control.h"
#include "platform/ui/picture_convert.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/list_box.h"
#include "platform/wavein/stepped_device.h"
#include "platform/wavein/wavein.h"
#include "settings/configuracoes_usuario.h"
#include "tests/support/event_loop.h"
#include "tests/support/pulse_server.h"
#include "tests/dialogs/fixture.h"

namespace {

using platform::ui::mrCancel;
using platform::ui::mrOk;

class Assistente : public teste_dialogos::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // Each audio error code reported by the assistant is collected in order, so tests can
        // check which codes came and how many times.
        janela = std::make_unique<TformAssistente>(*ingles, [this](int codigo) { errosAudio.push_back(codigo); });
    }
    void TearDown() override {
        // A window left open by a test is closed through closeForm before it is destroyed.
        if (janela->isVisible()) janela->closeForm();
        janela.reset();
        Fixture::TearDown();
    }

    int pagina() const { return janela->paginas()->activePageIndex(); }
    void tecla(Qt::Key k) { ui_test::key(janela.get(), k); }

    // One block of the input, delivered as the driver would report it.
    void bloco(std::uint8_t byte) {
        ASSERT_TRUE(dispositivo.completeBlock(std::vector<std::uint8_t>(256, byte)));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    int medidor() const { return janela->medidorVolume()->position(); }

    platform::wavein::SteppedDevice dispositivo;
    std::vector<int> errosAudio;
    std::unique_ptr<TformAssistente> janela;
};

TEST_F(Assistente, KeysMoveWithinThePagesEscapeCancelsAndTheNextShowingStartsOnPageZero) {
    std::vector<int> paginas;
    QTimer::singleShot(0, [&] {
        // Left on page 0 stays on page 0. Four presses of Right reach page 4, and Left returns to
        // page 3.
        tecla(Qt::Key_Left);  // no previous button on page 0
        paginas.push_back(pagina());
        for (int i = 0; i < 4; ++i) tecla(Qt::Key_Right);
        paginas.push_back(pagina());
        tecla(Qt::Key_Left);
        paginas.push_back(pagina());
        tecla(Qt::Key_Escape);
    });
    EXPECT_EQ(janela->showModal(), mrCancel);
    EXPECT_THAT(paginas, ::testing::ElementsAre(0, 4, 3));
    // Hiding keeps page 3, but the next showModal starts on page 0.
    EXPECT_EQ(pagina(), 3);  // where it was left, until it shows again

    QTimer::singleShot(0, [&] {
        paginas.push_back(pagina());
        tecla(Qt::Key_Right);
        // The close button returns mrOk, and the page is reset to 0 on closing.
        ui_test::click(janela->btnFechar());
    });
    EXPECT_EQ(janela->showModal(), mrOk);
    EXPECT_EQ(paginas.back(), 0);
    EXPECT_EQ(pagina(), 0);  // the close button goes back to page 0 first
}

TEST_F(Assistente, EachPageShowsItsOwnButtons) {
    // By page: previous, next, volume control.
    const std::vector<std::tuple<bool, bool, bool>> botoes = {
        {false, true, false}, {true, true, true}, {true, true, false}, {true, true, false}, {true, true, false},
    };
    const auto conferir = [&](int p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(pagina(), p);
        const auto& [anterior, proximo, volume] = botoes[static_cast<std::size_t>(p)];
        EXPECT_EQ(janela->btnAnterior()->isVisible(), anterior);
        EXPECT_EQ(janela->btnProximo()->isVisible(), proximo);
        EXPECT_EQ(janela->btnConfiguracoes()->isVisible(), volume);
    };
    janela->show();
    // Walks forward through pages 0 to 3 by clicking, checks page 4, then steps back once.
    for (int p = 0; p < 4; ++p) {
        conferir(p);
        ui_test::click(janela->btnProximo());
    }
    conferir(4);
    ui_test::click(janela->btnAnterior());
    conferir(3);
}

// The last page's way forward: next becomes finish, which closes the
// assistant as the close button does (with mrOk, back on page 0); Right
// does the same there.
TEST_F(Assistente, LastPageFinishes) {
    const auto idioma = [&](const char* chave) {
        return platform::ui::toPixmap(*ingles->obterImagem("fmAssistente", chave)).toImage();
    };
    for (const bool porTecla : {false, true}) {
        SCOPED_TRACE(porTecla);
        QTimer::singleShot(0, [&] {
            for (int p = 0; p < 4; ++p) ui_test::click(janela->btnProximo());
            EXPECT_EQ(pagina(), 4);
            // On page 4 the next button shows the finish picture. A right-button press shows its
            // pressed form without clicking.
            EXPECT_EQ(janela->btnProximo()->pixmap().toImage(), idioma("imgBtnConcluir"));
            ui_test::press(janela->btnProximo(), {3, 3}, Qt::RightButton);
            EXPECT_EQ(janela->btnProximo()->pixmap().toImage(), idioma("imgBtnConcluirI"));
            ui_test::release(janela->btnProximo(), {3, 3}, Qt::RightButton);
            if (porTecla)
                tecla(Qt::Key_Right);
            else
                ui_test::click(janela->btnProximo());
        });
        EXPECT_EQ(janela->showModal(), mrOk);
        // Finishing, by key or by click, returns mrOk and puts the assistant back on page 0.
        EXPECT_EQ(pagina(), 0);
        janela->show();
        // Shown again, the button is back to the plain next picture.
        EXPECT_EQ(janela->btnProximo()->pixmap().toImage(), idioma("imgBtnProximo"));
        janela->hide();
    }
}

TEST_F(Assistente, DoubleClickOnNextMovesTwoPages) {
    janela->show();
    QWidget* proximo = janela->btnProximo();
    // Press and release move one page. The double-click event then acts as a second press and
    // moves one more page, so the result is 2.
    ui_test::press(proximo, {5, 5});
    ui_test::release(proximo, {5, 5});
    ui_test::mouse(proximo, QEvent::MouseButtonDblClick, Qt::LeftButton, {5, 5});
    ui_test::release(proximo, {5, 5});
    EXPECT_EQ(pagina(), 2);
}

TEST_F(Assistente, ButtonsShowTheirPressedPictureWhileAnyMouseButtonIsHeld) {
    janela->show();
    // Page 1 shows every button, including volume control.
    ui_test::click(janela->btnProximo());  // page 1: every button shown
    const auto idioma = [&](const char* chave) {
        return platform::ui::toPixmap(*ingles->obterImagem("fmAssistente", chave)).toImage();
    };
    const std::vector<std::tuple<platform::ui::PictureControl*, QImage, QImage>> botoes = {
        {janela->btnFechar(), QPixmap(":/principal/imgBtnFechar.svg").toImage(),
         QPixmap(":/principal/imgBtnFecharI.svg").toImage()},
        {janela->btnAnterior(), idioma("imgBtnAnterior"), idioma("imgBtnAnteriorI")},
        {janela->btnProximo(), idioma("imgBtnProximo"), idioma("imgBtnProximoI")},
        {janela->btnConfiguracoes(), idioma("imgBtnConfiguracoes"), idioma("imgBtnConfiguracoesI")},
    };
    for (const auto& [botao, normal, pressionado] : botoes) {
        SCOPED_TRACE(botao->objectName().toStdString());
        ASSERT_FALSE(normal.isNull());
        ASSERT_NE(normal, pressionado);
        EXPECT_EQ(botao->pixmap().toImage(), normal);
        ui_test::press(botao, {3, 3}, Qt::RightButton);
        EXPECT_EQ(botao->pixmap().toImage(), pressionado);
        ui_test::release(botao, {3, 3}, Qt::RightButton);
        EXPECT_EQ(botao->pixmap().toImage(), normal);
    }
    // Right-button presses changed the pictures but turned no page.
    EXPECT_EQ(pagina(), 1);  // right clicks are no clicks
}

TEST_F(Assistente, CapturesOnlyWhileShownInItsOwnFormat) {
    // Nothing is opened before the window is shown.
    EXPECT_EQ(dispositivo.openCount(), 0);  // no automatic start
    janela->show();
    EXPECT_TRUE(dispositivo.isStarted());
    // Capture uses 11025 Hz, mono, 8-bit and 256-byte buffers, and stops when the window closes.
    EXPECT_EQ(dispositivo.lastFormat().samplesPerSec, 11025u);
    EXPECT_EQ(dispositivo.lastFormat().channels, 1);
    EXPECT_EQ(dispositivo.lastFormat().bitsPerSample, 8);
    EXPECT_EQ(janela->gravador().BufSize(), 256);
    janela->closeForm();
    EXPECT_FALSE(dispositivo.isOpen());
}

TEST_F(Assistente, MeterShowsTheBlockPeakAndFreezesWhileAnotherWindowIsActive) {
    janela->show();
    ASSERT_TRUE(teste_dialogos::ativar(janela.get()));
    // byte: the meter after a block of it
    for (const auto& [byte, nivel] : std::vector<std::pair<std::uint8_t, int>>{
             {128, 0}, {0, 8192}, {128, 0}, {255, 8128}, {96, 2048}, {160, 2048}}) {
        bloco(byte);
        EXPECT_EQ(medidor(), nivel) << "byte " << int(byte);
    }
    // One loud frame among silence is the block's peak.
    std::vector<std::uint8_t> pico(256, 128);
    // A single sample of 0 sets the level to 8192, the peak of the block rather than its average.
    pico[200] = 0;
    ASSERT_TRUE(dispositivo.completeBlock(pico));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(medidor(), 8192);

    QWidget outra;
    outra.resize(50, 50);
    outra.show();
    // While another window is active, a silent block leaves the meter at 8192.
    ASSERT_TRUE(teste_dialogos::ativar(&outra));
    bloco(128);
    EXPECT_EQ(medidor(), 8192);

    ASSERT_TRUE(teste_dialogos::ativar(janela.get()));
    // Once the assistant is active again, a silent block drops the meter to 0.
    bloco(128);
    EXPECT_EQ(medidor(), 0);
}

TEST_F(Assistente, AnInputThatCannotOpenIsReportedAndTheAssistantStaysUsable) {
    // Opening the input fails with code 4. The code is reported once, and the pages still work
    // with the meter at 0.
    dispositivo.failOpenWith(4);  // already allocated
    janela->show();
    EXPECT_THAT(errosAudio, ::testing::ElementsAre(4));
    EXPECT_TRUE(janela->isVisible());
    tecla(Qt::Key_Right);
    tecla(Qt::Key_Right);
    tecla(Qt::Key_Right);
    EXPECT_EQ(pagina(), 3);
    EXPECT_EQ(medidor(), 0);
    janela->closeForm();

    // Once the device is free again, the next showing captures.
    dispositivo.failOpenWith(0);
    janela->show();
    EXPECT_TRUE(dispositivo.isStarted());
    EXPECT_THAT(errosAudio, ::testing::ElementsAre(4));
}

using test_support::runEventsUntil;

// The input lost while the meter runs: the meter drops, the message comes
// once, the meter comes back by itself with the input; closing during an
// outage ends the retries.
TEST_F(Assistente, ALostInputIsReportedOnceAndTheMeterComesBackByItself) {
    using namespace std::chrono_literals;
    janela->show();
    ASSERT_TRUE(teste_dialogos::ativar(janela.get()));
    bloco(0);
    ASSERT_EQ(medidor(), 8192);

    // Opening is made to fail before capture drops, so retries keep failing until the device is
    // freed.
    dispositivo.failOpenWith(2);
    ASSERT_TRUE(dispositivo.failCapture(2));
    // The loss is reported within 5 s and the meter falls to 0. One more second of events brings
    // no second report.
    ASSERT_TRUE(runEventsUntil([&] { return !errosAudio.empty(); }, 5s));
    EXPECT_THAT(errosAudio, ::testing::ElementsAre(2));
    EXPECT_EQ(medidor(), 0);
    runEventsUntil([] { return false; }, 1s);
    EXPECT_THAT(errosAudio, ::testing::ElementsAre(2));

    // Once opening works again, a retry restarts capture within 10 s, with no new report.
    dispositivo.failOpenWith(0);
    ASSERT_TRUE(runEventsUntil([&] { return dispositivo.isStarted(); }, 10s));
    bloco(0);
    EXPECT_EQ(medidor(), 8192);

    dispositivo.failOpenWith(2);
    ASSERT_TRUE(dispositivo.failCapture(2));
    // The second outage brings the second report. Closing then drops the pending retry, so 600 ms
    // after the device is freed it is still closed.
    ASSERT_TRUE(runEventsUntil([&] { return errosAudio.size() == 2; }, 5s));
    janela->closeForm();
    EXPECT_FALSE(janela->retomadaCaptura().tentativaPendente());
    dispositivo.failOpenWith(0);
    runEventsUntil([] { return false; }, 600ms);
    EXPECT_FALSE(dispositivo.isOpen()) << "capture came back after the assistant closed";
}

// The microphone page lists the sound server's inputs, its default first and
// marked; choosing another makes the default device record from it and is
// remembered; choosing the default again remembers nothing.
TEST_F(Assistente, TheMicrophonePageListsTheServersInputsAndRemembersTheChoice) {
    // A private sound server, on which pactl adds a source `mic2` described as "Second", taken
    // from the monitor of `tsink`.
    test_support::PulseServer pulse;
    ASSERT_TRUE(pulse.running()) << pulse.error();
    ASSERT_TRUE(pulse.pactl({"load-module", "module-remap-source", "master=tsink.monitor", "source_name=mic2",
                             "source_properties=device.description=Second"}));
    janela->show();
    ASSERT_TRUE(teste_dialogos::ativar(janela.get()));
    ui_test::click(janela->btnProximo());
    ASSERT_EQ(pagina(), 1);
    platform::ui::ListBox& lista = *janela->listaEntradas();
    ASSERT_TRUE(lista.isVisibleTo(janela.get()));
    // Asked off the main thread: the list fills when the answer comes.
    ASSERT_TRUE(runEventsUntil([&] { return lista.count() == 2; }, std::chrono::seconds(10))) << lista.count();
    const std::vector<std::string> linhas = lista.items();
    ASSERT_EQ(linhas.size(), 2u);
    // The server's default input comes first, with the entradaPadrao label before its description,
    // and is the selected line.
    EXPECT_EQ(linhas[0], ingles->obterTexto("fmAssistente", "entradaPadrao") + " Monitor of Null Output");
    EXPECT_EQ(linhas[1], "Second");
    EXPECT_EQ(lista.itemIndex(), 0);

    // The open count is taken before the choice, so the test can check that choosing reopened the
    // device for the meter.
    const int aberturas = dispositivo.openCount();
    lista.setCurrentRow(1);
    EXPECT_EQ(platform::wavein::preferredInput(), "mic2");
    EXPECT_EQ(ConfiguracoesUsuario::obterEntrada(), "mic2");
    EXPECT_GT(dispositivo.openCount(), aberturas) << "the meter does not follow the choice";
    // Shown again, the choice is selected.
    ui_test::click(janela->btnAnterior());
    lista.clear();
    ui_test::click(janela->btnProximo());
    ASSERT_TRUE(runEventsUntil([&] { return lista.count() == 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(lista.itemIndex(), 1);

    // Choosing the default line clears both the preferred input and the stored setting, and no
    // audio error was reported.
    lista.setCurrentRow(0);
    EXPECT_EQ(platform::wavein::preferredInput(), "");
    EXPECT_EQ(ConfiguracoesUsuario::obterEntrada(), "");
    EXPECT_TRUE(errosAudio.empty());
}

TEST_F(Assistente, VolumeControlThatCannotStartShowsTheMessage) {
    janela->show();
    ui_test::click(janela->btnProximo());
    // A program that does not exist cannot start, so clicking the button shows one message: the
    // application name, " | ", and the error text. The window stays open.
    janela->definirControleVolume("quindral-no-such-volume-control", {"--tab=4"});
    ui_test::click(janela->btnConfiguracoes());
    EXPECT_THAT(mensagens, ::testing::ElementsAre(ingles->obterTexto("geral", "nomeAplicacao") + " | " +
                                                  ingles->obterTexto("fmAssistente", "erroAbrirConfiguracoes")));
    EXPECT_TRUE(janela->isVisible());

    mensagens.clear();
    // `true` starts and exits at once, which counts as started and shows no message.
    janela->definirControleVolume("true", {});
    ui_test::click(janela->btnConfiguracoes());
    EXPECT_TRUE(mensagens.empty());
}

TEST_F(Assistente, OnlyTheLeftButtonOnAPageBackgroundDragsTheWindow) {
    janela->setPosition(platform::ui::FormPosition::Designed);
    janela->show();
    // Repeats on each page's background. A right-button drag leaves the window in place, and a
    // left-button drag of (+10, +5) moves it by the same amount.
    for (int p = 0; p < TformAssistente::QuantidadePaginas; ++p) {
        janela->paginas()->setActivePageIndex(p);
        QWidget* fundo = janela->imagemBackGround(p);
        const QPoint inicio = janela->pos();
        ui_test::press(fundo, {50, 40}, Qt::RightButton);
        ui_test::mouse(fundo, QEvent::MouseMove, Qt::RightButton, {90, 70});
        ui_test::release(fundo, {90, 70}, Qt::RightButton);
        EXPECT_EQ(janela->pos(), inicio) << "page " << p;
        ui_test::press(fundo, {50, 40});
        ui_test::moveHeld(fundo, {60, 45});
        ui_test::release(fundo, {60, 45});
        EXPECT_EQ(janela->pos(), inicio + QPoint(10, 5)) << "page " << p;
    }
}

}  // namespace
