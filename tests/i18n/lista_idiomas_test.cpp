/*
 * Drives TformListaIdiomas::escolher as a user would. escolherCom queues an action on a zero-delay
 * timer, and escolher then shows the dialog and runs its loop. The action clicks, types or closes,
 * and escolher's return value is compared with the expected index, or with -1 for no choice. The
 * tests cover each way of closing, the names, focus and default button, an empty list, a pending
 * termination, and the fixed layout and button pictures. main picks the offscreen platform when
 * none is set and initializes the window layer before any test runs, which aplicacao checks.
 */
#include "i18n/lista_idiomas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "platform/ui/application.h"
#include "platform/ui/capture.h"
#include "platform/ui/list_box.h"

namespace {

// The window layer's application object, made in main().
void aplicacao() { ASSERT_TRUE(platform::ui::initialized()); }

// The three names the tests show unless they pass their own; the second test checks that they
// appear in this order.
const std::vector<std::string> kNomes = {"English", "Portugu\xEAs (Brasil)", "Espa\xF1ol"};

// Runs `acao` once the dialog is up, as a user would.
int escolherCom(TformListaIdiomas& dialogo, const std::vector<std::string>& nomes, int indice,
                std::function<void(TformListaIdiomas&)> acao, bool* executada = nullptr) {
    // The timer fires only once escolher's event loop runs, so the action meets the dialog already
    // shown. `acao` is captured by value because the timer can fire after escolherCom has
    // returned, as in the termination test. Tying the timer to `dialogo` drops it if the dialog is
    // destroyed first.
    QTimer::singleShot(0, &dialogo, [&dialogo, acao, executada] {
        // Set before the action runs, so a caller can tell whether the dialog ever reached its
        // event loop.
        if (executada) *executada = true;
        acao(dialogo);
    });
    return dialogo.escolher(nomes, indice);
}

// visualItemRect is in viewport coordinates, which is where the mouse events below are sent.
QPoint centroDoItem(TformListaIdiomas& d, int linha) {
    return d.listaIdiomas->visualItemRect(d.listaIdiomas->item(linha)).center();
}

// indice is the row preselected when the dialog opens (-1 for none); esperado is what escolher
// must return, where -1 means no choice.
struct Caso {
    const char* descricao;
    int indice;
    std::function<void(TformListaIdiomas&)> acao;
    int esperado;
};

TEST(ListaIdiomas, GivesTheChoiceOnlyWhenClosedWithOk) {
    aplicacao();
    const Caso casos[] = {
        {"OK on the preselected item", 1, [](auto& d) { d.btnOk->click(); }, 1},
        {"Cancel", 1, [](auto& d) { d.btnCancelar->click(); }, -1},
        {"Esc", 1, [](auto& d) { QTest::keyClick(d.listaIdiomas, Qt::Key_Escape); }, -1},
        {"close box", 1, [](auto& d) { d.close(); }, -1},
        {"Enter on the focused Cancel button", 1,
         [](auto& d) {
             // With focus on Cancel, Return presses Cancel even though OK is the default button,
             // so the result is -1.
             d.btnCancelar->setFocus();
             QTest::keyClick(d.btnCancelar, Qt::Key_Return);
         },
         -1},
        {"OK with nothing selected", -1, [](auto& d) { d.btnOk->click(); }, -1},
        {"Enter with nothing selected", -1, [](auto& d) { QTest::keyClick(d.listaIdiomas, Qt::Key_Return); }, -1},
        {"pick with the mouse, then Enter", -1,
         [](auto& d) {
             // Clicking row 2 selects it and Return confirms it, giving 2.
             QTest::mouseClick(d.listaIdiomas->viewport(), Qt::LeftButton, {}, centroDoItem(d, 2));
             QTest::keyClick(d.listaIdiomas, Qt::Key_Return);
         },
         2},
        {"arrow keys, then Enter", 0,
         [](auto& d) {
             // Down moves from the preselected row 0 to row 1, and Key_Enter (the keypad key)
             // confirms just as Return does.
             QTest::keyClick(d.listaIdiomas, Qt::Key_Down);
             QTest::keyClick(d.listaIdiomas, Qt::Key_Enter);
         },
         1},
        {"double click on an item", -1,
         [](auto& d) {
             // The first click of the pair selects, the second confirms.
             QTest::mouseClick(d.listaIdiomas->viewport(), Qt::LeftButton, {}, centroDoItem(d, 0));
             QTest::mouseDClick(d.listaIdiomas->viewport(), Qt::LeftButton, {}, centroDoItem(d, 0));
         },
         0},
        {"double click below the items", 2,
         [](auto& d) { QTest::mouseDClick(d.listaIdiomas->viewport(), Qt::LeftButton, {}, QPoint(20, 170)); }, 2},
    };
    // One dialog serves every case, so each case also shows that the dialog opens again after
    // being closed the previous way.
    TformListaIdiomas dialogo;
    for (const auto& c : casos) {
        // The description is streamed so that a failing case is named in the output.
        EXPECT_EQ(escolherCom(dialogo, kNomes, c.indice, c.acao), c.esperado) << c.descricao;
        // However it was closed, the dialog must be hidden once escolher returns.
        EXPECT_FALSE(dialogo.isVisible()) << c.descricao;
    }
}

TEST(ListaIdiomas, ShowsTheNamesInOrderWithFocusOnTheList) {
    aplicacao();
    TformListaIdiomas dialogo;
    QStringList mostrados;
    bool focoNaLista = false, okPadrao = false;
    // Values are read inside the action while the dialog is shown, and checked after it closes.
    escolherCom(dialogo, kNomes, -1, [&](auto& d) {
        for (int i = 0; i < d.listaIdiomas->count(); ++i) mostrados << d.listaIdiomas->item(i)->text();
        // Focus starts on the list, so arrow keys work at once.
        focoNaLista = d.focusWidget() == d.listaIdiomas;
        // OK is the default button, so Enter picks the selected name.
        okPadrao = d.btnOk->isDefault();
        EXPECT_TRUE(d.listaIdiomas->selectedItems().isEmpty());
        EXPECT_TRUE(d.windowTitle().isEmpty());
        // The OK button has no text, only its icon.
        EXPECT_TRUE(d.btnOk->text().isEmpty());
        EXPECT_FALSE(d.btnOk->icon().isNull());
        EXPECT_FALSE(d.btnCancelar->icon().isNull());
        d.btnCancelar->click();
    });
    // The names appear as given and in the given order.
    EXPECT_EQ(mostrados, (QStringList{"English", QString::fromUtf8("Português (Brasil)"), QString::fromUtf8("Español")}));
    EXPECT_TRUE(focoNaLista);
    EXPECT_TRUE(okPadrao);

    // Shown again with fewer names: the old ones are gone.
    int contagem = -1;
    // The same dialog with one name and row 0 preselected must now hold exactly one item.
    escolherCom(dialogo, {"English"}, 0, [&](auto& d) {
        contagem = d.listaIdiomas->count();
        d.btnCancelar->click();
    });
    EXPECT_EQ(contagem, 1);
}

TEST(ListaIdiomas, EmptyListGivesNothing) {
    aplicacao();
    TformListaIdiomas dialogo;
    // With no names, OK returns -1.
    EXPECT_EQ(escolherCom(dialogo, {}, -1, [](auto& d) { d.btnOk->click(); }), -1);
    // Index 0 does not exist in an empty list, and a double click in it still gives -1.
    EXPECT_EQ(escolherCom(dialogo, {}, 0, [](auto& d) {
                  QTest::mouseDClick(d.listaIdiomas->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
              }),
              -1);
}

TEST(ListaIdiomas, ClosesAtOnceWhileTerminationIsPending) {
    aplicacao();
    TformListaIdiomas dialogo;
    bool mostrado = false;
    // Termination is requested before showing, so escolher returns -1 without entering its loop,
    // and the queued action has not run by then.
    platform::ui::requestTerminate();
    EXPECT_EQ(escolherCom(dialogo, kNomes, 1, [](auto& d) { d.btnOk->click(); }, &mostrado), -1);
    // Cleared right after, so later tests show their dialogs normally.
    platform::ui::resetTerminateForTests();
    EXPECT_FALSE(mostrado);
    EXPECT_FALSE(dialogo.isVisible());
    QApplication::processEvents();  // the pending action finds no dialog to act on
}

// A tool window without title, centred, with the form's font and layout;
// saved as PNG (build dir, i18n-png/) for a look.
TEST(ListaIdiomas, LaidOutAsDesigned) {
    aplicacao();
    TformListaIdiomas dialogo;
    EXPECT_TRUE(dialogo.windowFlags() & Qt::Tool);
    EXPECT_EQ(dialogo.size(), QSize(236, 252));
    // Equal minimum and maximum sizes fix the window at 236 x 252.
    EXPECT_EQ(dialogo.minimumSize(), dialogo.maximumSize());
    // The list spans 13 to 223 in a 236-wide window, leaving 13 px on each side. Cancel ends at
    // 175 + 48 = 223, the list's right edge, and OK ends at 95 + 75 = 170, 5 px left of Cancel.
    EXPECT_EQ(dialogo.listaIdiomas->geometry(), QRect(13, 15, 210, 185));
    EXPECT_EQ(dialogo.btnOk->geometry(), QRect(95, 214, 75, 25));
    EXPECT_EQ(dialogo.btnCancelar->geometry(), QRect(175, 214, 48, 25));
    EXPECT_EQ(dialogo.btnOk->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(dialogo.btnCancelar->cursor().shape(), Qt::PointingHandCursor);
    // "MS Sans Serif" 8 points, drawn with the metric-compatible family.
    EXPECT_EQ(dialogo.font().family(), "MS Sans Serif");
    EXPECT_EQ(dialogo.font().pixelSize(), 11);
    // QFontInfo reports the family actually used for drawing, not the one requested.
    EXPECT_EQ(QFontInfo(dialogo.listaIdiomas->font()).family(), "Liberation Sans");

    QRect item, janela;
    QImage imagem;
    escolherCom(dialogo, kNomes, 0, [&](auto& d) {
        item = d.listaIdiomas->visualItemRect(d.listaIdiomas->item(1));
        janela = d.frameGeometry();
        // QUINDRAL_I18N_PNG_DIR comes from the build; the folder is created first so the save has
        // somewhere to write.
        const std::filesystem::path pasta = QUINDRAL_I18N_PNG_DIR;
        std::filesystem::create_directories(pasta);
        EXPECT_TRUE(platform::ui::saveWindowPng(&d, pasta / "lista-idiomas.png"));
        // grab returns the widget's own pixels without the frame, so the buttons' geometry,
        // relative to the dialog, addresses this image directly.
        imagem = d.grab().toImage();
        d.btnCancelar->click();
    });
    EXPECT_EQ(item.height(), 13);
    // Centred on the screen; the frame, unknown before the first showing, may
    // move it by its width.
    EXPECT_LE((janela.center() - QGuiApplication::primaryScreen()->geometry().center()).manhattanLength(), 8);

    // The buttons show their pictures: a green check mark, a red cross.
    auto temCor = [&](QRect area, auto cor) {
        // QRect's right and bottom are inclusive, hence <=; returns true at the first matching
        // pixel.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (cor(imagem.pixelColor(x, y))) return true;
        return false;
    };
    // Greenish means green above 120 and red below 80, found somewhere inside OK.
    EXPECT_TRUE(temCor(dialogo.btnOk->geometry(), [](QColor c) { return c.green() > 120 && c.red() < 80; }));
    // Reddish means red above 150 and green below 80, found somewhere inside Cancel.
    EXPECT_TRUE(temCor(dialogo.btnCancelar->geometry(), [](QColor c) { return c.red() > 150 && c.green() < 80; }));
}

}  // namespace

int main(int argc, char** argv) {
    // Test discovery runs this too, without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Runs before InitGoogleTest so the window layer exists for every test, which aplicacao
    // asserts.
    platform::ui::initialize(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
