// The tunings chooser on a small tunings file that also holds tunings the
// list leaves out (3 and 7 strings), so list lines and catalogue indexes
// differ.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "audio/captura_afinador.h"
#include "audio/fft.h"
#include "audio/recorder.h"
#include "dialogs/form_afinacoes.h"
#include "platform/ui/label.h"
#include "platform/wavein/stepped_device.h"
#include "tuner/core/medidor_diapasao.h"
#include "platform/ui/list_box.h"
#include "platform/ui/picture_control.h"
#include "platform/ui/picture_convert.h"
#include "tests/dialogs/fixture.h"
#include "tests/support/temp_dir.h"
#include "tunings/gerenciador_afinacoes.h"
#include "tunings/xml_afinacao_parser.h"

namespace {

using platform::ui::mrCancel;
using platform::ui::mrOk;

// Builds one <Afinacao> element, with numeroCordas taken from the number of notes. For example,
// {62, 67, 71} gives 3 strings, which the chooser leaves out.
std::string afinacao(const std::string& instrumento, const std::vector<int>& notas) {
    std::string s = "<Afinacao><instrumento>" + instrumento + "</instrumento><numeroCordas>" +
                    std::to_string(notas.size()) + "</numeroCordas><frequenciasMIDI>";
    for (int n : notas) s += "<nota>" + std::to_string(n) + "</nota>";
    return s + "</frequenciasMIDI></Afinacao>";
}

class Afinacoes : public teste_dialogos::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        std::ofstream(pasta / "Afinacoes.xml")
            << "<Afinacoes>" << afinacao("Guitar", {40, 45, 50, 55, 59, 64})   // 0, line 0
            << afinacao("Cavaquinho", {62, 67, 71})                             // 1, not listed
            << afinacao("Bass", {28, 33, 38, 43})                               // 2, line 1
            << afinacao("Guitar 7", {35, 40, 45, 50, 55, 59, 64})               // 3, not listed
            << afinacao("Bass 5", {23, 28, 33, 38, 43}) << "</Afinacoes>";      // 4, line 2
        // The catalogue is loaded before the window is built, so the window lists the tunings from
        // this file.
        catalogo.carregar();
        // The window's redraw callback only counts its calls. The tests use the count to tell a
        // real change of tuning from a choice that changes nothing.
        janela = std::make_unique<TformAfinacoes>(*ingles, catalogo, [this] { ++redesenhos; });
    }
    void TearDown() override {
        // The window is built on *ingles from the base fixture, so it is destroyed before the base
        // fixture tears down.
        janela.reset();
        Fixture::TearDown();
    }

    // Shows the chooser modally, does `acao` in it, and gives the result.
    int mostrar(const std::function<void()>& acao) {
        // A zero-delay timer runs `acao` inside the modal loop that showModal starts. Called
        // directly, it would run before the window was shown. Called after showModal, it would not
        // run until the dialog had closed.
        QTimer::singleShot(0, acao);
        return janela->showModal();
    }
    platform::ui::ListBox* lista() const { return janela->listaAfinacoes(); }

    test_support::TempDir pasta{"quindral-dialogs"};
    // A parser whose callback always returns an empty string.
    XMLAfinacaoParser leitor{[](const std::string&, const std::string&) { return std::string(); }};
    GerenciadorAfinacoes catalogo{leitor, pasta / "Afinacoes.xml"};
    int redesenhos = 0;
    std::unique_ptr<TformAfinacoes> janela;
};

TEST_F(Afinacoes, ListsOnlyFourToSixStringTuningsInCatalogueOrder) {
    EXPECT_THAT(lista()->items(),
                ::testing::ElementsAre(catalogo.obterAfinacao(0).obterDescricao(),
                                       catalogo.obterAfinacao(2).obterDescricao(),
                                       catalogo.obterAfinacao(4).obterDescricao()));
    EXPECT_THAT(janela->indicesDasLinhas(), ::testing::ElementsAre(0, 2, 4));
}

TEST_F(Afinacoes, OkEnterAndDoubleClickChooseTheTuningOfTheLine) {
    // The three ways of confirming a line. For the double click, the click point is the centre of
    // the current line's rectangle, which is in the list viewport's coordinates, the same widget
    // that receives the event.
    const std::vector<std::pair<const char*, std::function<void(TformAfinacoes&)>>> formas = {
        {"OK", [](TformAfinacoes& j) { ui_test::click(j.btnOk()); }},
        {"Enter", [](TformAfinacoes& j) { ui_test::key(j.listaAfinacoes(), Qt::Key_Return); }},
        {"double click",
         [](TformAfinacoes& j) {
             const QPoint linha = j.listaAfinacoes()->visualItemRect(j.listaAfinacoes()->item(j.listaAfinacoes()->itemIndex())).center();
             ui_test::mouse(j.listaAfinacoes()->viewport(), QEvent::MouseButtonDblClick, Qt::LeftButton, linha);
         }},
    };
    for (const auto& [nome, escolher] : formas) {
        SCOPED_TRACE(nome);
        // Each way starts from tuning 0 and a zero redraw count, so all three rounds trace the
        // same numbers.
        catalogo.selecionarAfinacao(0);
        redesenhos = 0;
        // The line after the 3-string tuning is the bass, tuning 2.
        EXPECT_EQ(mostrar([&] {
                      ui_test::key(lista(), Qt::Key_Down);
                      EXPECT_EQ(lista()->itemIndex(), 1);
                      escolher(*janela);
                  }),
                  mrOk);
        EXPECT_EQ(catalogo.obterIndiceAtual(), 2);
        EXPECT_EQ(redesenhos, 1);

        // The line after the 7-string tuning is the five-string bass, tuning 4.
        EXPECT_EQ(mostrar([&] {
                      ui_test::key(lista(), Qt::Key_Down);
                      escolher(*janela);
                  }),
                  mrOk);
        EXPECT_EQ(catalogo.obterIndiceAtual(), 4);
        EXPECT_EQ(redesenhos, 2);

        // The current line again: closes without redisplaying.
        EXPECT_EQ(mostrar([&] {
                      EXPECT_EQ(lista()->itemIndex(), 2);
                      escolher(*janela);
                  }),
                  mrOk);
        EXPECT_EQ(catalogo.obterIndiceAtual(), 4);
        EXPECT_EQ(redesenhos, 2);
    }
}

TEST_F(Afinacoes, EscapeAndCancelAfterMovingChangeNothing) {
    catalogo.selecionarAfinacao(2);
    EXPECT_EQ(mostrar([&] {
                  EXPECT_EQ(lista()->itemIndex(), 1);
                  EXPECT_EQ(janela->focusWidget(), lista());  // the list has the keyboard
                  ui_test::key(lista(), Qt::Key_Down);
                  ui_test::key(lista(), Qt::Key_Escape);
              }),
              mrCancel);
    EXPECT_EQ(mostrar([&] {
                  // The dialog reopens on the current tuning's line, so the earlier Down is
                  // forgotten.
                  EXPECT_EQ(lista()->itemIndex(), 1);  // the current tuning, not the line last chosen
                  ui_test::key(lista(), Qt::Key_Up);
                  ui_test::click(janela->btnCancelar());
              }),
              mrCancel);
    // Neither cancelled showing changed the tuning or redrew.
    EXPECT_EQ(catalogo.obterIndiceAtual(), 2);
    EXPECT_EQ(redesenhos, 0);
}

TEST_F(Afinacoes, ACurrentTuningThatIsNotListedSelectsNoLineAndOkFallsBackToTheFirst) {
    // Tuning 3 has 7 strings and is not listed, so no line is selected (-1).
    catalogo.selecionarAfinacao(3);
    EXPECT_EQ(mostrar([&] {
                  EXPECT_EQ(lista()->itemIndex(), -1);
                  ui_test::click(janela->btnOk());
              }),
              mrOk);
    EXPECT_EQ(catalogo.obterIndiceAtual(), 0);
    EXPECT_EQ(redesenhos, 1);
}

TEST_F(Afinacoes, ButtonsShowTheirPressedPictureOnlyWhileHeld) {
    // Fetches a button picture from the English language data as a QImage, so it can be compared
    // pixel for pixel with what the button shows.
    const auto idioma = [&](const char* chave) {
        return platform::ui::toPixmap(*ingles->obterImagem("fmAfinacoes", chave)).toImage();
    };
    janela->show();
    for (const auto& [botao, normal, pressionado] :
         std::vector<std::tuple<platform::ui::PictureControl*, QImage, QImage>>{
             {janela->btnOk(), idioma("imgBtnOk"), idioma("imgBtnOkI")},
             {janela->btnCancelar(), idioma("imgBtnCancelar"), idioma("imgBtnCancelarI")}}) {
        // If the two pictures were equal, the checks below could not tell a pressed button from a
        // released one.
        ASSERT_NE(normal, pressionado);
        EXPECT_EQ(botao->pixmap().toImage(), normal);
        // A middle-button press and release switch the picture but are not a click.
        ui_test::press(botao, {3, 3}, Qt::MiddleButton);
        EXPECT_EQ(botao->pixmap().toImage(), pressionado);
        ui_test::release(botao, {3, 3}, Qt::MiddleButton);
        EXPECT_EQ(botao->pixmap().toImage(), normal);
    }
    // The window is still shown after both buttons were pressed, which confirms the middle button
    // chose nothing.
    EXPECT_TRUE(janela->isVisible());  // no click with the middle button
    janela->closeForm();
}

TEST_F(Afinacoes, OnlyTheLeftButtonOnTheBackgroundDragsTheWindow) {
    // Designed position fixes where the window appears, so the drag offsets below can be compared
    // exactly.
    janela->setPosition(platform::ui::FormPosition::Designed);
    janela->show();
    QWidget* fundo = janela->imgFundo();
    const QPoint inicio = janela->pos();
    // A right-button drag leaves the window where it was.
    ui_test::press(fundo, {50, 40}, Qt::RightButton);
    ui_test::mouse(fundo, QEvent::MouseMove, Qt::RightButton, {90, 70});
    ui_test::release(fundo, {90, 70}, Qt::RightButton);
    EXPECT_EQ(janela->pos(), inicio);
    // A left-button drag of (+30, +20) on the background moves the window by the same amount.
    ui_test::press(fundo, {50, 40});
    ui_test::moveHeld(fundo, {80, 60});
    ui_test::release(fundo, {80, 60});
    EXPECT_EQ(janela->pos(), inicio + QPoint(30, 20));
    janela->closeForm();
}

// The chooser with a concert pitch to show and set, and the listening on a
// recorder fed block by block.
class AfinacoesComDiapasao : public Afinacoes {
protected:
    void SetUp() override {
        Afinacoes::SetUp();
        // The capture settings for the tuner are applied to the recorder and FFT, and the recorder
        // starts before the window is rebuilt, so listening has a running input.
        captura_afinador::configurar(gravador, fft);
        gravador.Start();
        // The window from the base SetUp is destroyed first, so only one chooser exists at a time.
        janela.reset();
        // The pitch getter reads `atual`, the setter stores the new pitch in `atual` and counts
        // the call in `definicoes`, and `ouvir` measures the pitch from the recorder. The tests
        // check whether the chooser applied a pitch through the setter count.
        janela = std::make_unique<TformAfinacoes>(
            *ingles, catalogo, [this] { ++redesenhos; },
            DiapasaoEscolha{[this] { return atual; },
                            [this](Diapasao d) {
                                atual = d;
                                ++definicoes;
                            },
                            &ouvir});
    }
    void TearDown() override {
        // The window goes before the recorder stops, because listening through `ouvir` reads from
        // the recorder.
        janela.reset();
        gravador.Stop();
        Afinacoes::TearDown();
    }
    std::string rotulo() const { return janela->lblDiapasao()->caption(); }
    std::string estado() const { return janela->lblEstadoDiapasao()->caption(); }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QApplication::sendEvent(lista(), &e);
    }
    void clicar(QWidget* w, Qt::KeyboardModifiers m = Qt::NoModifier) {
        for (const QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The press carries the left button as held and the release carries none. Both carry
            // the modifiers, which the pitch buttons use for 0.1 Hz steps.
            QMouseEvent e(t, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, m);
            QApplication::sendEvent(w, &e);
        }
    }
    // `blocos` recorder blocks of a sine of `hz` (0: silence), 8-bit.
    void tocar(double hz, int blocos) {
        // `amostra_` carries the sample count across blocks and calls, so the sine stays
        // continuous. With hz = 0 every byte is 128, which is silence.
        for (int b = 0; b < blocos; ++b, amostra_ += captura_afinador::kTamanhoBuffer) {
            std::vector<std::uint8_t> bloco(static_cast<std::size_t>(captura_afinador::kTamanhoBuffer));
            for (std::size_t i = 0; i < bloco.size(); ++i)
                bloco[i] = static_cast<std::uint8_t>(std::lround(
                    128.0 + 100.0 * std::sin(2 * M_PI * hz * double(amostra_ + long(i)) / captura_afinador::kTaxaAmostragem)));
            ASSERT_TRUE(microfone.completeBlock(bloco));
            // Lets the window handle each block before the next one is fed in.
            QApplication::processEvents();
        }
    }

    platform::wavein::SteppedDevice microfone;
    TRecorder gravador;
    TFFT fft;
    // Measures with the same sample rate and sample step as the capture settings.
    MedidorDiapasao ouvir{gravador, captura_afinador::kTaxaAmostragem, captura_afinador::kDegrauAmostra};
    // Each test starts at 442.0 Hz.
    Diapasao atual = Diapasao::deHertz(442.0).value();
    int definicoes = 0;
    long amostra_ = 0;
};

// - and + by 1 Hz, as buttons (0.1 Hz with Shift) and as keys of the main
// keyboard and the keypad (0.1 Hz with Ctrl, whether "+" needs Shift or
// not); OK applies the pitch with the tuning, Escape and Cancel discard
// both, and each showing starts from the pitch in force.
TEST_F(AfinacoesComDiapasao, StepsByButtonsAndKeysAndOnlyOkAppliesIt) {
    EXPECT_EQ(mostrar([&] {
                  EXPECT_EQ(rotulo(), "A4 = 442.0 Hz");
                  const struct {
                      std::function<void()> acao;
                      const char* depois;
                  } passos[] = {
                      {[&] { clicar(janela->btnDiapasaoMais()); }, "443.0"},
                      {[&] { clicar(janela->btnDiapasaoMenos(), Qt::ShiftModifier); }, "442.9"},
                      {[&] { tecla(Qt::Key_Plus, Qt::KeypadModifier); }, "443.9"},
                      {[&] { tecla(Qt::Key_Minus); }, "442.9"},
                      // "+" typed as Shift+=, as most keyboards have it: a whole hertz.
                      {[&] { tecla(Qt::Key_Plus, Qt::ShiftModifier); }, "443.9"},
                      {[&] { tecla(Qt::Key_Equal); }, "444.9"},
                      {[&] { tecla(Qt::Key_Minus, Qt::ControlModifier); }, "444.8"},
                      {[&] { tecla(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier); }, "444.9"},
                      {[&] { tecla(Qt::Key_Minus, Qt::KeypadModifier | Qt::ControlModifier); }, "444.8"},
                      {[&] { tecla(Qt::Key_Underscore, Qt::ShiftModifier); }, "443.8"},
                  };
                  // From 442.0: +1 → 443.0, Shift on − → 442.9, keypad + → 443.9, − → 442.9,
                  // Shift+= → 443.9, = → 444.9, Ctrl+− → 444.8, Ctrl+Shift+= → 444.9, Ctrl on
                  // keypad − → 444.8, Shift+− → 443.8.
                  for (const auto& p : passos) {
                      p.acao();
                      EXPECT_EQ(janela->diapasaoEscolhido().texto(), p.depois);
                      EXPECT_EQ(rotulo(), std::string("A4 = ") + p.depois + " Hz");
                  }
                  EXPECT_EQ(lista()->itemIndex(), 0) << "the keys do not reach the list";
                  EXPECT_EQ(definicoes, 0) << "nothing applied before OK";
                  ui_test::key(lista(), Qt::Key_Down);
                  ui_test::click(janela->btnOk());
              }),
              mrOk);
    EXPECT_EQ(atual.texto(), "443.8");
    EXPECT_EQ(catalogo.obterIndiceAtual(), 2);
    EXPECT_EQ(definicoes, 1);

    // Both Escape and Cancel discard a raised pitch and a moved line. Each showing again opens at
    // 443.8 Hz.
    for (const bool porEscape : {true, false}) {
        EXPECT_EQ(mostrar([&] {
                      EXPECT_EQ(rotulo(), "A4 = 443.8 Hz");
                      tecla(Qt::Key_Plus);
                      ui_test::key(lista(), Qt::Key_Down);
                      if (porEscape)
                          tecla(Qt::Key_Escape);
                      else
                          ui_test::click(janela->btnCancelar());
                  }),
                  mrCancel);
        EXPECT_EQ(atual.texto(), "443.8");
        EXPECT_EQ(catalogo.obterIndiceAtual(), 2);
    }
    EXPECT_EQ(definicoes, 1);

    // OK with the pitch unchanged sets nothing; the steps stop at the range's ends.
    atual = Diapasao::deHertz(479.5).value();
    mostrar([&] {
        for (int i = 0; i < 3; ++i) tecla(Qt::Key_Plus);
        EXPECT_EQ(rotulo(), "A4 = 480.0 Hz");
        for (int i = 0; i < 90; ++i) tecla(Qt::Key_Minus);
        EXPECT_EQ(rotulo(), "A4 = 400.0 Hz");
        tecla(Qt::Key_Plus, Qt::ControlModifier);
        for (int i = 0; i < 795; ++i) tecla(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(rotulo(), "A4 = 479.6 Hz");
        tecla(Qt::Key_Minus, Qt::ControlModifier);
        ui_test::click(janela->btnOk());
    });
    EXPECT_EQ(atual.texto(), "479.5");
    EXPECT_EQ(definicoes, 1);
}

// Held down, + keeps stepping until it is let go.
TEST_F(AfinacoesComDiapasao, HoldingTheButtonRepeats) {
    janela->show();
    // Only a press is sent: the first step is applied at once (442.0 → 443.0), and repeats must
    // follow while the button stays down.
    QMouseEvent aperta(QEvent::MouseButtonPress, QPointF(3, 3), janela->btnDiapasaoMais()->mapToGlobal(QPointF(3, 3)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(janela->btnDiapasaoMais(), &aperta);
    EXPECT_EQ(janela->diapasaoEscolhido().texto(), "443.0");
    QElapsedTimer t;
    t.start();
    while (janela->diapasaoEscolhido().decimos() < 4450 && t.elapsed() < 10000) QApplication::processEvents();
    EXPECT_GE(janela->diapasaoEscolhido().decimos(), 4450);
    ui_test::release(janela->btnDiapasaoMais(), {3, 3});
    const Diapasao solto = janela->diapasaoEscolhido();
    t.restart();
    while (t.elapsed() < 300) QApplication::processEvents();
    EXPECT_EQ(janela->diapasaoEscolhido(), solto);
    janela->closeForm();
}

// The listen button: it says it listens and shows how far it is, then names
// what it heard; a pitch found is the chooser's until OK; none found, or one
// out of range, leaves the pitch as it was.
TEST_F(AfinacoesComDiapasao, ListeningTakesThePitchOrSaysWhyNot) {
    EXPECT_EQ(mostrar([&] {
                  EXPECT_EQ(estado(), "");
                  EXPECT_FALSE(janela->barraOuvir()->isVisible());
                  // The click starts listening: the status shows the listening message, and a
                  // progress bar appears.
                  ui_test::click(janela->btnOuvirDiapasao());
                  EXPECT_EQ(estado(), ingles->obterTexto("fmAfinacoes", "msgOuvindo"));
                  EXPECT_TRUE(janela->barraOuvir()->isVisible());
                  tocar(443.0, 1);
                  // After one block of 443 Hz the bar has moved above zero.
                  EXPECT_GT(static_cast<QProgressBar*>(janela->barraOuvir())->value(), 0);
                  // Five more blocks end the listening: the bar hides, and the status names the
                  // note and the pitch found.
                  tocar(443.0, 5);
                  EXPECT_FALSE(ouvir.ouvindo());
                  EXPECT_FALSE(janela->barraOuvir()->isVisible());
                  EXPECT_EQ(estado(), "Heard A4 at 443.0 Hz: concert pitch 443.0 Hz");
                  EXPECT_EQ(rotulo(), "A4 = 443.0 Hz");
                  // The heard pitch is shown but not applied until OK.
                  EXPECT_EQ(definicoes, 0);
                  ui_test::click(janela->btnOk());
              }),
              mrOk);
    EXPECT_EQ(atual.texto(), "443.0");

    mostrar([&] {
        // The status from the last showing is cleared.
        EXPECT_EQ(estado(), "") << "each showing starts afresh";
        ui_test::click(janela->btnOuvirDiapasao());
        // Nine silent blocks end without a note, and the pitch stays 443.0.
        tocar(0.0, 9);
        EXPECT_EQ(estado(), ingles->obterTexto("fmAfinacoes", "msgSemNota"));
        EXPECT_EQ(rotulo(), "A4 = 443.0 Hz");
        ui_test::click(janela->btnOk());
    });
    EXPECT_EQ(atual.texto(), "443.0");

    // Named at 400.0, a 395 Hz A asks for 395.0.
    atual = Diapasao::deHertz(400.0).value();
    mostrar([&] {
        ui_test::click(janela->btnOuvirDiapasao());
        tocar(395.0, 6);
        EXPECT_EQ(estado(), "Heard A4 at 395.0 Hz: 395.0 Hz is outside 400\x96" "480 Hz; the concert pitch stays as it was.");
        EXPECT_EQ(rotulo(), "A4 = 400.0 Hz");
        // Cancel while listening stops it.
        ui_test::click(janela->btnOuvirDiapasao());
        EXPECT_TRUE(ouvir.ouvindo());
        ui_test::click(janela->btnCancelar());
    });
    EXPECT_FALSE(ouvir.ouvindo());
    EXPECT_EQ(atual.texto(), "400.0");
}

}  // namespace
