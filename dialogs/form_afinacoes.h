#pragma once
// The tunings chooser: a list of the catalogue's 4-, 5- and 6-string tunings
// (their descriptions, in catalogue order), the current one selected at
// each showing, with OK and Cancel. OK, Enter and a double click in the list
// make the selected tuning current and have the main window redisplay it
// (only when it differs from the current one), then close with mrOk; Cancel
// and Escape close with mrCancel and change nothing.
//
// Tunings with other string counts are left out of the list, so a list line
// is mapped to its catalogue index; a current tuning that is not listed
// leaves no line selected. OK with no line selected makes tuning 0 current
// (the catalogue's fallback for an index out of range).
//
// Under the list, the concert pitch ("A4 = 442.0 Hz") with - and + (1 Hz a
// click, 0.1 Hz with Shift, repeating while held; the + and - keys of the
// main keyboard and the keypad step 1 Hz however "+" is typed, 0.1 Hz with
// Ctrl) and a button that takes the
// pitch from an instrument: it listens on the main window's capture for up
// to 3 s, saying so with its progress, then names the note it heard and the
// pitch, or says that it heard no steady note or that the pitch is out of
// range. OK applies the tuning and the pitch together; Cancel and Escape
// discard both. Each showing starts from the pitch in force.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/form.h"
#include "platform/ui/timer.h"
#include "tunings/diapasao.h"

class Afinacao;

class GerenciadorAfinacoes;
class GerenciadorIdiomas;
class MedidorDiapasao;
class TformEditorAfinacao;

// How the chooser reaches the concert pitch. Empty functions: 440.0 Hz
// shown and nothing applied; no listening: the listen button does nothing.
struct DiapasaoEscolha {
    std::function<Diapasao()> obter;
    std::function<void(Diapasao)> definir;
    MedidorDiapasao* ouvir = nullptr;  // borrowed; must outlive the chooser
};

namespace Ui {
class TformAfinacoes;
}

namespace platform::ui {
class Label;
class ListBox;
class PictureControl;
}  // namespace platform::ui

class TformAfinacoes : public platform::ui::Form {
    Q_OBJECT
public:
    // Texts and pictures from `idiomas` now; the list from `afinacoes` now
    // (filled once). `afinacoes` must outlive the window.
    // `carregarAfinacaoAtual` redisplays the new current tuning.
    TformAfinacoes(const GerenciadorIdiomas& idiomas, GerenciadorAfinacoes& afinacoes,
                   std::function<void()> carregarAfinacaoAtual, DiapasaoEscolha diapasao = {},
                   QWidget* owner = nullptr);
    ~TformAfinacoes() override;

    // The catalogue index of each list line.
    const std::vector<std::int32_t>& indicesDasLinhas() const { return indicesDasLinhas_; }

    platform::ui::ListBox* listaAfinacoes() const;
    platform::ui::PictureControl* btnOk() const;
    platform::ui::PictureControl* btnCancelar() const;
    platform::ui::PictureControl* imgFundo() const;
    platform::ui::PictureControl* btnDiapasaoMenos() const;
    platform::ui::PictureControl* btnDiapasaoMais() const;
    platform::ui::PictureControl* btnOuvirDiapasao() const;
    platform::ui::PictureControl* btnNova() const;
    platform::ui::PictureControl* btnEditar() const;
    platform::ui::PictureControl* btnExcluir() const;
    // The editor while New or Edit has it open; null otherwise.
    TformEditorAfinacao* editorAberto() const { return editor_.get(); }
    platform::ui::Label* lblDiapasao() const;
    platform::ui::Label* lblEstadoDiapasao() const;
    QWidget* barraOuvir() const;

    // The pitch OK would apply.
    Diapasao diapasaoEscolhido() const { return diapasaoEscolhido_; }
    // Moves it by `decimos` tenths of a hertz, within 400..480 Hz.
    void mudarDiapasao(int decimos);
    void btnOuvirDiapasaoClick();
    void btnNovaClick();
    void btnEditarClick();
    void btnExcluirClick();

protected:
    void formShow() override;
    void formKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // Fills the list anew and selects the line of catalogue index `selecionar`.
    void preencherLista(std::int32_t selecionar = -1);
    // Catalogue index of the selected line; -1 for none.
    std::int32_t indiceSelecionado() const;
    void mostrarBotoesEdicao();
    // Opens the editor on `afinacao` (null: a new one) with `guardar` as its keeper.
    void editar(const Afinacao* afinacao, const std::function<void(const Afinacao&)>& guardar);
    void mensagemGravar(const std::string& arquivo);
    void btnOkClick();
    void btnCancelarClick();
    void listaAfinacoesDblClick();
    void fechar(int resultado);
    void mostrarDiapasao();
    void aoOuvir();

    const GerenciadorIdiomas& idiomas_;
    std::unique_ptr<Ui::TformAfinacoes> ui_;
    GerenciadorAfinacoes& gerenciadorAfinacoes_;
    std::function<void()> carregarAfinacaoAtual_;
    std::vector<std::int32_t> indicesDasLinhas_;
    DiapasaoEscolha diapasao_;
    Diapasao diapasaoEscolhido_;
    platform::ui::Timer repeticao_;  // while - or + is held
    int passoSegurado_ = 0;          // tenths of a hertz per repeat of the button held
    std::unique_ptr<TformEditorAfinacao> editor_;
};
