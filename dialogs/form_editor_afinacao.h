#pragma once
// The editor of one of the user's own tunings, opened by the tunings
// chooser's New and Edit: the instrument's name (required) and the tuning's
// (optional), the number of strings (4 to 6, what the main window can draw)
// with the instrument's picture for it, and per string its note, typed as on
// a tuning chart ("E2", "Eb2", "F#3") or chosen from the list, and its offset
// in cents (-50.0 to +50.0, 0 by default). A wrong field says so beside it;
// OK (or Enter) is refused while any is wrong, and otherwise hands the
// tuning to the chooser's keeper: the editor closes with mrOk only once the
// keeper has kept it, so nothing typed is lost when the file cannot be
// written. Cancel and Escape close with mrCancel.

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/form.h"
#include "tunings/afinacao.h"

class GerenciadorIdiomas;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace Ui {
class TformEditorAfinacao;
}

namespace platform::ui {
class Label;
class PictureControl;
}  // namespace platform::ui

class TformEditorAfinacao : public platform::ui::Form {
    Q_OBJECT
public:
    // Keeps `afinacao`; false when it could not (and has said why).
    using Guardar = std::function<bool(const Afinacao& afinacao)>;

    static constexpr int kMaximoCordas = 6;
    static constexpr int kMinimoCordas = 4;

    // Texts and pictures from `idiomas` now.
    TformEditorAfinacao(const GerenciadorIdiomas& idiomas, Guardar guardar, QWidget* owner = nullptr);
    ~TformEditorAfinacao() override;

    // Fills the fields from `afinacao` (editing) or, with null, for a new
    // tuning: no names, six strings E2 A2 D3 G3 B3 E4 without offsets.
    void iniciar(const Afinacao* afinacao);

    // The tuning the fields describe; nothing while a field is wrong.
    std::optional<Afinacao> afinacao() const;

    QLineEdit* edtInstrumento() const;
    QLineEdit* edtTipo() const;
    QSpinBox* spnCordas() const;
    QComboBox* cmbNota(int corda) const;  // 0..5
    QDoubleSpinBox* spnCents(int corda) const;
    platform::ui::Label* lblErroInstrumento() const;
    platform::ui::Label* lblErroNota(int corda) const;
    platform::ui::Label* lblTitulo() const;
    platform::ui::PictureControl* imgInstrumento() const;
    platform::ui::PictureControl* btnOk() const;
    platform::ui::PictureControl* btnCancelar() const;

    void btnOkClick();
    void btnCancelarClick();

protected:
    void formKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    // Shows each field's error; true when there is none. The empty name
    // is told only once the user has typed in it or pressed OK.
    bool validar();
    void mostrarCordas();

    const GerenciadorIdiomas& idiomas_;
    std::unique_ptr<Ui::TformEditorAfinacao> ui_;
    Guardar guardar_;
    bool nomeCobrado_ = false;
};
