// The user's own tunings through the chooser's New, Edit and Delete and the
// editor, as a user clicks and types, in every shipped language, with the
// user's file read back by a fresh catalogue.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/form_afinacoes.h"
#include "dialogs/form_editor_afinacao.h"
#include "platform/ui/label.h"
#include "platform/ui/list_box.h"
#include "platform/ui/picture_control.h"
#include "platform/ui/text.h"
#include "tests/dialogs/fixture.h"
#include "tests/support/temp_dir.h"
#include "tunings/gerenciador_afinacoes.h"
#include "tunings/xml_afinacao_parser.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::mrCancel;

// Replaces the text of `campo` by typing, key by key.
void digitar(QLineEdit* campo, const QString& texto) {
    // Focus goes to the field first so the key events land in it; selecting all and pressing
    // Delete empties it, so the characters that follow replace the old text instead of adding to
    // it.
    campo->setFocus();
    campo->selectAll();
    ui_test::key(campo, Qt::Key_Delete);
    for (const QChar c : texto) {
        // Key code 0 with the character as the event text makes the line edit insert that
        // character, and each press is paired with a release, as a real keystroke would be.
        QKeyEvent baixo(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent cima(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(campo, &baixo);
        QApplication::sendEvent(campo, &cima);
    }
}
// Types into the combo's own line edit, which Qt gives only to an editable combo, so the note goes
// through the editor's checking as typed text rather than as a chosen item.
void digitar(QComboBox* nota, const QString& texto) { digitar(nota->lineEdit(), texto); }
// A spin box edits through a child line edit, so typing there passes the text through the spin
// box's own parsing and range; the offset test relies on this to keep 75 within 50.
void digitar(QAbstractSpinBox* caixa, const QString& texto) { digitar(caixa->findChild<QLineEdit*>(), texto); }

// The shipped file holds two tunings, so the user's own tunings start at catalogue index 2, which
// the tests below read back.
const char* const kDistribuido =
    "<Afinacoes>"
    "<Afinacao><instrumento>Guitar</instrumento><numeroCordas>6</numeroCordas><frequenciasMIDI>"
    "<n>40</n><n>45</n><n>50</n><n>55</n><n>59</n><n>64</n></frequenciasMIDI></Afinacao>"
    "<Afinacao><instrumento>Bass</instrumento><numeroCordas>4</numeroCordas><frequenciasMIDI>"
    "<n>28</n><n>33</n><n>38</n><n>43</n></frequenciasMIDI></Afinacao>"
    "</Afinacoes>";

// Each test gets a fresh folder holding the shipped file, and every question the program asks is
// recorded and answered without showing a box.
class EditorAfinacoes : public teste_dialogos::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        std::ofstream(pasta / "Afinacoes.xml") << kDistribuido;
        // The hook reads `resposta` when it is called, not when it is installed, so a test can
        // change the answer between deletes.
        platform::ui::setQuestionHookForTests([this](const std::string& texto, const std::string&) {
            perguntas.push_back(texto);
            return resposta;
        });
    }
    // The window is built on `*catalogo`, so it goes first; the hook captures `this`, so it is
    // cleared before the fixture is destroyed.
    void TearDown() override {
        janela.reset();
        catalogo.reset();
        platform::ui::setQuestionHookForTests({});
        Fixture::TearDown();
    }

    void abrir(const GerenciadorIdiomas& idiomas, const fs::path& usuario) {
        // The old window was built on the catalogue that the next line replaces, so it is dropped
        // before that catalogue goes.
        janela.reset();
        catalogo = std::make_unique<GerenciadorAfinacoes>(leitor, pasta / "Afinacoes.xml", usuario);
        catalogo->carregar();
        // The callback only counts how often the chooser asks the main window to redisplay.
        janela = std::make_unique<TformAfinacoes>(idiomas, *catalogo, [this] { ++redesenhos; });
    }

    // Shows the chooser modally and runs `acao` in it; `noEditor`, when
    // given, runs inside the editor that `acao` opens.
    void mostrar(const std::function<void()>& acao) {
        // The action is queued so that it runs inside the event loop that `showModal` starts;
        // Cancel then closes the chooser if the action left it open, so `showModal` returns.
        // Capturing by reference holds because this method blocks until then.
        QTimer::singleShot(0, [&] {
            acao();
            if (janela->isVisible()) ui_test::click(janela->btnCancelar());
        });
        janela->showModal();
    }
    void noEditor(const std::function<void(TformEditorAfinacao&)>& passos) {
        // Must be queued before the click that opens the editor, because it runs only once the
        // editor's own modal loop handles events. `passos` is copied, since the caller's temporary
        // is gone by then; a failed ASSERT leaves only this lambda.
        QTimer::singleShot(0, [this, passos] {
            TformEditorAfinacao* editor = janela->editorAberto();
            ASSERT_NE(editor, nullptr);
            passos(*editor);
            // Cancel closes an editor that the steps left open, for example after an OK that was
            // refused, so the chooser's action can go on.
            if (janela->editorAberto() && janela->editorAberto()->isVisible())
                ui_test::click(janela->editorAberto()->btnCancelar());
        });
    }
    // A new catalogue over the same two files shows what was really saved, not what the open
    // catalogue keeps in memory.
    std::unique_ptr<GerenciadorAfinacoes> relido(const fs::path& usuario) {
        auto c = std::make_unique<GerenciadorAfinacoes>(leitor, pasta / "Afinacoes.xml", usuario);
        c->carregar();
        return c;
    }

    test_support::TempDir pasta{"quindral-editor"};
    // The reader's translation callback returns an empty string for any section and key.
    XMLAfinacaoParser leitor{[](const std::string&, const std::string&) { return std::string(); }};
    std::unique_ptr<GerenciadorAfinacoes> catalogo;
    std::unique_ptr<TformAfinacoes> janela;
    int redesenhos = 0;
    std::vector<std::string> perguntas;
    bool resposta = true;
};

TEST_F(EditorAfinacoes, NewEditAndDeleteRoundTripThroughTheFileInEveryLanguage) {
    // Each language gets its own user file under a folder of its name, so one language's tunings
    // never appear in another's pass.
    for (const char* nome : {"English", "Portugu\xEAs (Brasil)", "Espa\xF1ol"}) {
        SCOPED_TRACE(nome);
        const auto idiomas = teste_dialogos::idiomaDistribuido(nome);
        const fs::path usuario = pasta / nome / "Afinacoes.xml";
        abrir(*idiomas, usuario);
        // Cleared so that the count checked after the delete covers only this language's question.
        perguntas.clear();
        auto texto = [&](const char* secao, const char* chave) { return idiomas->obterTexto(secao, chave); };

        // New: a sweetened baritone, its first note typed as a chart writes it.
        mostrar([&] {
            EXPECT_FALSE(janela->btnEditar()->isVisible());  // a shipped tuning is selected
            noEditor([&](TformEditorAfinacao& e) {
                EXPECT_EQ(e.lblTitulo()->caption(), texto("fmEditorAfinacao", "tituloNova"));
                digitar(e.edtInstrumento(), QString::fromUtf8("Barítono"));
                digitar(e.edtTipo(), "Sweet");
                digitar(e.cmbNota(0), "Eb2");
                digitar(e.spnCents(0), "10.0");
                digitar(e.spnCents(5), "-3.5");
                ui_test::click(e.btnOk());
            });
            // The click opens the editor modally and returns only once the editor closes, so the
            // next line sees the editor already gone.
            ui_test::click(janela->btnNova());
            EXPECT_EQ(janela->editorAberto(), nullptr);
            // The new line is selected, and it is the user's own.
            EXPECT_EQ(janela->indicesDasLinhas()[static_cast<std::size_t>(janela->listaAfinacoes()->itemIndex())], 2);
            EXPECT_TRUE(janela->btnEditar()->isVisible());
            EXPECT_TRUE(janela->btnExcluir()->isVisible());
        });
        {
            auto c = relido(usuario);
            ASSERT_EQ(c->obterQuantidade(), 3);
            const Afinacao& a = c->obterAfinacao(2);
            EXPECT_EQ(a.obterDescricao(), "Bar\xEDtono (Sweet) - D#, A, D, G, B, E");
            // "Eb2" is read as MIDI note 39, which the description and the editor give back as D#
            // (D#2 on reopening); the other five strings keep the editor's default notes.
            EXPECT_EQ(a.obterNotaMIDI(0), 39);
            EXPECT_EQ(a.obterDesvioCents(0), 10.0);
            EXPECT_EQ(a.obterDesvioCents(5), -3.5);
            // Strings whose offset was not typed stay at 0.
            EXPECT_EQ(a.obterDesvioCents(1), 0.0);
        }

        // Edit: four strings now, one note chosen from the list.
        mostrar([&] {
            janela->listaAfinacoes()->setFocus();
            // End selects the last line, the user's tuning; the list needs focus first to get the
            // key.
            ui_test::key(janela->listaAfinacoes(), Qt::Key_End);
            noEditor([&](TformEditorAfinacao& e) {
                EXPECT_EQ(e.lblTitulo()->caption(), texto("fmEditorAfinacao", "tituloEditar"));
                EXPECT_EQ(e.cmbNota(0)->currentText(), "D#2");
                EXPECT_EQ(e.spnCents(0)->value(), 10.0);
                // Two Down presses take the string count from 6 to 4, so the note boxes for
                // strings 4 and 5 are hidden.
                ui_test::key(e.spnCordas(), Qt::Key_Down);
                ui_test::key(e.spnCordas(), Qt::Key_Down);
                EXPECT_FALSE(e.cmbNota(4)->isVisible());
                // This note is chosen from the list, not typed, to cover the combo's other path.
                e.cmbNota(3)->setCurrentIndex(e.cmbNota(3)->findText("A3"));
                // Return in a text field accepts the editor as OK does; the result reads "D#, A,
                // D, A" with string 0's offset kept.
                ui_test::key(e.edtTipo(), Qt::Key_Return);
            });
            ui_test::click(janela->btnEditar());
        });
        {
            auto c = relido(usuario);
            ASSERT_EQ(c->obterQuantidade(), 3);
            EXPECT_EQ(c->obterAfinacao(2).obterDescricao(), "Bar\xEDtono (Sweet) - D#, A, D, A");
            EXPECT_EQ(c->obterAfinacao(2).obterDesvioCents(0), 10.0);
        }

        // Delete, asked first in the language.
        mostrar([&] {
            ui_test::key(janela->listaAfinacoes(), Qt::Key_End);
            ui_test::click(janela->btnExcluir());
        });
        ASSERT_EQ(perguntas.size(), 1u);
        EXPECT_NE(perguntas[0].find("Bar\xEDtono (Sweet) - D#, A, D, A"), std::string::npos) << perguntas[0];
        // Only the first four characters are compared, so the check proves the question is in the
        // language without depending on where the tuning's name is put.
        EXPECT_EQ(perguntas[0].substr(0, 4), texto("fmAfinacoes", "msgExcluir").substr(0, 4));
        // The user's file is back to no tunings of its own, leaving the two shipped ones.
        EXPECT_EQ(relido(usuario)->obterQuantidade(), 2);
        EXPECT_TRUE(mensagens.empty());
    }
}

TEST_F(EditorAfinacoes, WrongFieldsAreToldBesideThemAndOkWaitsForThem) {
    abrir(*ingles, pasta / "config" / "Afinacoes.xml");
    auto texto = [&](const char* chave) { return ingles->obterTexto("fmEditorAfinacao", chave); };
    mostrar([&] {
        noEditor([&](TformEditorAfinacao& e) {
            // Not told before the user has had a chance to type the name.
            EXPECT_EQ(e.lblErroInstrumento()->caption(), "");
            // OK with an empty name keeps the editor open and only now shows the name error.
            ui_test::click(e.btnOk());
            ASSERT_TRUE(e.isVisible());
            EXPECT_EQ(e.lblErroInstrumento()->caption(), texto("erroNome"));

            digitar(e.edtInstrumento(), "   ");
            // A name of spaces alone counts as empty; once shown, the error follows each
            // keystroke.
            EXPECT_EQ(e.lblErroInstrumento()->caption(), texto("erroNome"));
            digitar(e.edtInstrumento(), "Drop C bass");
            EXPECT_EQ(e.lblErroInstrumento()->caption(), "");
            // Each of these texts is refused as a note, and Return does not close the editor while
            // one stands.
            for (const char* errada : {"H2", "E", "G9", "40"}) {
                digitar(e.cmbNota(2), errada);
                EXPECT_EQ(e.lblErroNota(2)->caption(), texto("erroNota")) << errada;
                ui_test::key(e.edtInstrumento(), Qt::Key_Return);
                ASSERT_TRUE(e.isVisible()) << errada;
            }
            // A wrong note on a string the tuning no longer has does not count.
            digitar(e.cmbNota(5), "X");
            digitar(e.cmbNota(4), "X");
            // Down twice leaves four strings, hiding strings 4 and 5 with their bad notes.
            ui_test::key(e.spnCordas(), Qt::Key_Down);
            ui_test::key(e.spnCordas(), Qt::Key_Down);
            digitar(e.cmbNota(2), "F2");
            EXPECT_EQ(e.lblErroNota(2)->caption(), "");
            for (int i = 0; i < 4; ++i) digitar(e.cmbNota(i), QStringList{"C1", "G1", "C2", "F2"}[i]);
            // The offsets stay within +-50 whatever is typed.
            digitar(e.spnCents(1), "75");
            EXPECT_LE(e.spnCents(1)->value(), 50.0);
            ui_test::click(e.btnOk());
        });
        ui_test::click(janela->btnNova());
    });
    ASSERT_EQ(catalogo->obterQuantidade(), 3);
    // An empty type adds no parentheses, unlike "(Sweet)" in the first test.
    EXPECT_EQ(catalogo->obterAfinacao(2).obterDescricao(), "Drop C bass - C, G, C, F");
    EXPECT_LE(catalogo->obterAfinacao(2).obterDesvioCents(1), 50.0);
}

TEST_F(EditorAfinacoes, AFileThatCannotBeWrittenSaysSoAndKeepsWhatWasTyped) {
    // A plain file named "config" stands where the user's folder must go, so saving the user's
    // file fails.
    std::ofstream(pasta / "config") << "an ordinary file where the settings folder should be";
    abrir(*ingles, pasta / "config" / "Afinacoes.xml");
    mostrar([&] {
        noEditor([&](TformEditorAfinacao& e) {
            digitar(e.edtInstrumento(), "Nashville");
            ui_test::click(e.btnOk());
            // One message tells of the failure and names the path, the editor stays open with the
            // name typed, and the catalogue stays at the two shipped tunings.
            ASSERT_EQ(mensagens.size(), 1u);
            EXPECT_NE(mensagens[0].find("config"), std::string::npos) << mensagens[0];
            EXPECT_TRUE(e.isVisible());
            EXPECT_EQ(e.edtInstrumento()->text(), "Nashville");
        });
        ui_test::click(janela->btnNova());
    });
    EXPECT_EQ(catalogo->obterQuantidade(), 2);
}

TEST_F(EditorAfinacoes, DeletingAsksAndTheCurrentTuningGivesWayToTheFirst) {
    const fs::path usuario = pasta / "config" / "Afinacoes.xml";
    abrir(*ingles, usuario);
    // Tenor becomes index 2 and Baritone index 3, the current one; the window is rebuilt after
    // these changes so its list shows them.
    catalogo->adicionar(Afinacao::criar("Tenor", "", {48, 55, 62, 69}));
    catalogo->adicionar(Afinacao::criar("Baritone", "", {35, 40, 45, 50, 54, 59}));
    catalogo->selecionarAfinacao(3);
    janela = std::make_unique<TformAfinacoes>(*ingles, *catalogo, [this] { ++redesenhos; });

    // Deleting another keeps the current tuning, now one line up.
    resposta = false;
    mostrar([&] {
        // Up moves from the current line, Baritone, to Tenor; with the hook answering No nothing
        // is removed.
        ui_test::key(janela->listaAfinacoes(), Qt::Key_Up);
        ui_test::click(janela->btnExcluir());
    });
    EXPECT_EQ(catalogo->obterQuantidade(), 4);  // answered No
    resposta = true;
    mostrar([&] {
        ui_test::key(janela->listaAfinacoes(), Qt::Key_Up);
        ui_test::click(janela->btnExcluir());
    });
    ASSERT_EQ(catalogo->obterQuantidade(), 3);
    EXPECT_EQ(catalogo->obterAfinacaoAtual().obterInstrumento(), "Baritone");
    // Removing Tenor leaves Baritone current at index 2, so no redisplay is asked for.
    EXPECT_EQ(redesenhos, 0);

    // Deleting the current one: tuning 0, and the main window redisplays.
    mostrar([&] { ui_test::click(janela->btnExcluir()); });
    EXPECT_EQ(catalogo->obterQuantidade(), 2);
    EXPECT_EQ(catalogo->obterIndiceAtual(), 0);
    EXPECT_EQ(redesenhos, 1);
    // Saving leaves no .bak copy beside the user's file.
    EXPECT_FALSE(fs::exists(pasta / "config" / "Afinacoes.xml.bak"));
}

}  // namespace
