/*
 * Edits one tuning in a borderless dialog: an instrument name, a tuning type, a string count and,
 * for each string, a note name and a deviation in cents. iniciar fills the fields from a given
 * tuning or from the guitar defaults. mostrarCordas shows only the rows the string count uses, and
 * validar marks an empty name and unreadable notes after each edit. OK validates, builds the
 * tuning with afinacao() and closes with mrOk only when the Guardar keeper accepts it; Cancel and
 * Escape close with mrCancel. The name error appears only after the user has typed in the name
 * field or pressed OK.
 */
#include "dialogs/form_editor_afinacao.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <cmath>

#include "i18n/gerenciador_idiomas.h"
#include "platform/ui/keys.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_control.h"
#include "platform/ui/text.h"
#include "platform/ui/window_drag.h"
#include "tunings/nota.h"
#include "ui_TformEditorAfinacao.h"

using platform::ui::PictureControl;

// The form's pictures live in a static library: register them explicitly.
static void registrarImagensDialogos() { Q_INIT_RESOURCE(dialogs); }

namespace {

// These are the notes, as MIDI numbers, for rows a tuning does not supply: row i takes kViolao[i].
constexpr std::array<std::int32_t, 6> kViolao = {40, 45, 50, 55, 59, 64};  // E2 A2 D3 G3 B3 E4
// Each combo lists the 97 names from C0 to C8. iniciar sets a row's note as edit text, so a note
// outside this list can still appear.
constexpr std::int32_t kNotaMenorLista = 12;                               // C0
constexpr std::int32_t kNotaMaiorLista = 108;                              // C8

// Fields on the dark panel, in the colours of the program's labels.
constexpr const char* kEstiloCampos =
    "QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox {"
    " background: #2c2118; color: #ffffff; border: 1px solid #8a6430; padding: 0 2px;"
    " selection-background-color: #c79d55; selection-color: #1b1510; font: 12px 'Arial'; }"
    "QComboBox QAbstractItemView { background: #2c2118; color: #ffffff;"
    " selection-background-color: #c79d55; selection-color: #1b1510; }";

}  // namespace

TformEditorAfinacao::TformEditorAfinacao(const GerenciadorIdiomas& idiomas, Guardar guardar, QWidget* owner)
    : Form(owner, platform::ui::FormBorder::None),
      idiomas_(idiomas),
      ui_(std::make_unique<Ui::TformEditorAfinacao>()),
      guardar_(std::move(guardar)) {
    // The resources are registered before setupUi, so the pictures the designer file names can be
    // found.
    registrarImagensDialogos();
    ui_->setupUi(this);
    setFixedSize(size());
    setKeyPreview(true);
    setStyleSheet(kEstiloCampos);

    auto texto = [&](const char* chave) { return idiomas.obterTexto("fmEditorAfinacao", chave); };
    ui_->lblInstrumento->setCaption(texto("lblInstrumento"));
    ui_->lblTipo->setCaption(texto("lblTipo"));
    ui_->lblCordas->setCaption(texto("lblCordas"));
    ui_->lblNota->setCaption(texto("lblNota"));
    ui_->lblCents->setCaption(texto("lblCents"));
    ui_->edtInstrumento->setToolTip(platform::ui::toDisplayText(texto("hintInstrumento")));
    ui_->edtTipo->setToolTip(platform::ui::toDisplayText(texto("hintTipo")));
    // The same OK and Cancel as the chooser's.
    ui_->imgBtnOk->setPicture(idiomas.obterImagem("fmAfinacoes", "imgBtnOk"));
    ui_->imgBtnOkI->setPicture(idiomas.obterImagem("fmAfinacoes", "imgBtnOkI"));
    ui_->imgBtnCancelar->setPicture(idiomas.obterImagem("fmAfinacoes", "imgBtnCancelar"));
    ui_->imgBtnCancelarI->setPicture(idiomas.obterImagem("fmAfinacoes", "imgBtnCancelarI"));
    ui_->btnOk->assignPicture(*ui_->imgBtnOk);
    ui_->btnCancelar->assignPicture(*ui_->imgBtnCancelar);
    // Each button is paired with its normal and pressed pictures for the press feedback.
    platform::ui::bindPictureButton(ui_->btnOk, ui_->imgBtnOk, ui_->imgBtnOkI);
    platform::ui::bindPictureButton(ui_->btnCancelar, ui_->imgBtnCancelar, ui_->imgBtnCancelarI);
    connect(ui_->btnOk, &PictureControl::clicked, this, [this] { btnOkClick(); });
    connect(ui_->btnCancelar, &PictureControl::clicked, this, [this] { btnCancelarClick(); });
    platform::ui::enableWindowDrag(ui_->imgFundo);

    QStringList notas;
    for (std::int32_t n = kNotaMenorLista; n <= kNotaMaiorLista; ++n)
        notas << QString::fromStdString(nota::nomeComOitava(n));
    const QString dicaNota = platform::ui::toDisplayText(texto("hintNota"));
    const QString dicaCents = platform::ui::toDisplayText(texto("hintCents"));
    // All six rows get the same note list and hints, whether or not the current count shows them.
    for (int i = 0; i < kMaximoCordas; ++i) {
        QComboBox* nota = cmbNota(i);
        nota->addItems(notas);
        nota->setToolTip(dicaNota);
        spnCents(i)->setToolTip(dicaCents);
        // The point whatever the desktop's locale, as the file writes it.
        spnCents(i)->setLocale(QLocale::c());
        // Editing a note's text re-validates at once, so the row's error follows the typing.
        connect(nota, &QComboBox::editTextChanged, this, [this] { validar(); });
    }
    // textEdited fires only on user input, not on setText, so iniciar filling the name never
    // counts as the user having touched it.
    connect(ui_->edtInstrumento, &QLineEdit::textEdited, this, [this] {
        nomeCobrado_ = true;
        validar();
    });
    connect(ui_->spnCordas, &QSpinBox::valueChanged, this, [this] {
        mostrarCordas();
        validar();
    });
    // The window starts out as a blank new tuning.
    iniciar(nullptr);
}

TformEditorAfinacao::~TformEditorAfinacao() = default;

QLineEdit* TformEditorAfinacao::edtInstrumento() const { return ui_->edtInstrumento; }
QLineEdit* TformEditorAfinacao::edtTipo() const { return ui_->edtTipo; }
QSpinBox* TformEditorAfinacao::spnCordas() const { return ui_->spnCordas; }
platform::ui::Label* TformEditorAfinacao::lblErroInstrumento() const { return ui_->lblErroInstrumento; }
platform::ui::Label* TformEditorAfinacao::lblTitulo() const { return ui_->lblTitulo; }
PictureControl* TformEditorAfinacao::imgInstrumento() const { return ui_->imgInstrumento; }
PictureControl* TformEditorAfinacao::btnOk() const { return ui_->btnOk; }
PictureControl* TformEditorAfinacao::btnCancelar() const { return ui_->btnCancelar; }

// corda must be 0..5: the array has six entries and is indexed without a check. The same holds for
// spnCents and lblErroNota.
QComboBox* TformEditorAfinacao::cmbNota(int corda) const {
    QComboBox* const notas[] = {ui_->cmbNota1, ui_->cmbNota2, ui_->cmbNota3,
                                ui_->cmbNota4, ui_->cmbNota5, ui_->cmbNota6};
    return notas[corda];
}

QDoubleSpinBox* TformEditorAfinacao::spnCents(int corda) const {
    QDoubleSpinBox* const cents[] = {ui_->spnCents1, ui_->spnCents2, ui_->spnCents3,
                                     ui_->spnCents4, ui_->spnCents5, ui_->spnCents6};
    return cents[corda];
}

platform::ui::Label* TformEditorAfinacao::lblErroNota(int corda) const {
    platform::ui::Label* const erros[] = {ui_->lblErroNota1, ui_->lblErroNota2, ui_->lblErroNota3,
                                          ui_->lblErroNota4, ui_->lblErroNota5, ui_->lblErroNota6};
    return erros[corda];
}

void TformEditorAfinacao::iniciar(const Afinacao* afinacao) {
    ui_->lblTitulo->setCaption(idiomas_.obterTexto("fmEditorAfinacao", afinacao ? "tituloEditar" : "tituloNova"));
    ui_->edtInstrumento->setText(afinacao ? platform::ui::toQString(afinacao->obterInstrumento()) : QString());
    ui_->edtTipo->setText(afinacao ? platform::ui::toQString(afinacao->obterTipoAfinacao()) : QString());
    // A count outside kMinimoCordas..kMaximoCordas is shown at the nearest bound. A new tuning
    // starts at the maximum.
    const int cordas = afinacao ? std::clamp<int>(afinacao->obterNumeroCordas(), kMinimoCordas, kMaximoCordas)
                                : kMaximoCordas;
    for (int i = 0; i < kMaximoCordas; ++i) {
        // Rows past the tuning's own strings take the guitar default with 0 cents. A 4-string
        // tuning, for example, leaves rows 4 and 5 at B3 and E4, hidden until the count is raised.
        const bool daAfinacao = afinacao && i < afinacao->obterNumeroCordas();
        const std::int32_t n = daAfinacao ? afinacao->obterNotaMIDI(i) : kViolao[static_cast<std::size_t>(i)];
        cmbNota(i)->setEditText(QString::fromStdString(nota::nomeComOitava(n)));
        spnCents(i)->setValue(daAfinacao ? afinacao->obterDesvioCents(i) : 0.0);
    }
    // The count is set only after every row is filled, so its valueChanged handler sees complete
    // rows. That signal does not fire when the value is unchanged, which is why mostrarCordas and
    // validar are called again below.
    ui_->spnCordas->setValue(cordas);
    // Reset after setValue, so the validar below clears any name error left over from a previous
    // edit.
    nomeCobrado_ = false;
    mostrarCordas();
    validar();
    ui_->edtInstrumento->setFocus();
}

void TformEditorAfinacao::mostrarCordas() {
    const int cordas = ui_->spnCordas->value();
    for (int i = 0; i < kMaximoCordas; ++i) {
        const bool visivel = i < cordas;
        cmbNota(i)->setVisible(visivel);
        spnCents(i)->setVisible(visivel);
        lblErroNota(i)->setVisible(visivel);
        // The string labels are looked up by object name, lblCorda1 to lblCorda6.
        findChild<platform::ui::Label*>(QStringLiteral("lblCorda%1").arg(i + 1))->setVisible(visivel);
    }
    // The neck the main window will draw for this many strings.
    ui_->imgInstrumento->setPictureFile(cordas == 4 ? QStringLiteral(":/editor/imgBraco4Cordas.svg")
                                                    : QStringLiteral(":/editor/imgBraco6Cordas.svg"));
}

std::optional<Afinacao> TformEditorAfinacao::afinacao() const {
    // simplified() trims the ends and collapses inner runs of whitespace, so a name made only of
    // spaces counts as empty.
    const std::string instrumento = platform::ui::fromQString(ui_->edtInstrumento->text().simplified());
    if (instrumento.empty()) return std::nullopt;
    std::vector<std::int32_t> notas;
    std::vector<double> cents;
    // Only the rows in use are read; hidden rows are ignored.
    for (int i = 0; i < ui_->spnCordas->value(); ++i) {
        const std::optional<std::int32_t> n = nota::deTexto(platform::ui::fromQString(cmbNota(i)->currentText()));
        // The first unreadable note makes the whole result empty.
        if (!n) return std::nullopt;
        notas.push_back(*n);
        // Tenths, as shown: the spin box may hold more of a value set from a file.
        cents.push_back(std::round(spnCents(i)->value() * 10.0) / 10.0);
    }
    return Afinacao::criar(instrumento, platform::ui::fromQString(ui_->edtTipo->text().simplified()),
                           std::move(notas), std::move(cents));
}

bool TformEditorAfinacao::validar() {
    bool valido = true;
    std::string erroNome;
    // This is the same simplified-empty test that afinacao() uses, so the two agree on the name.
    if (ui_->edtInstrumento->text().simplified().isEmpty()) {
        valido = false;
        if (nomeCobrado_) erroNome = idiomas_.obterTexto("fmEditorAfinacao", "erroNome");
    }
    ui_->lblErroInstrumento->setCaption(erroNome);
    // All six rows are checked, and unused rows always get an empty caption, which clears errors
    // on rows that were just hidden.
    for (int i = 0; i < kMaximoCordas; ++i) {
        const bool usada = i < ui_->spnCordas->value();
        const bool boa = nota::deTexto(platform::ui::fromQString(cmbNota(i)->currentText())).has_value();
        if (usada && !boa) valido = false;
        lblErroNota(i)->setCaption(usada && !boa ? idiomas_.obterTexto("fmEditorAfinacao", "erroNota") : "");
    }
    return valido;
}

void TformEditorAfinacao::btnOkClick() {
    // Pressing OK shows the name error even if the user never typed in the field.
    nomeCobrado_ = true;
    if (!validar()) return;
    const std::optional<Afinacao> feita = afinacao();
    // An empty keeper accepts everything. A keeper returning false keeps the editor open with the
    // fields as they are.
    if (!feita || (guardar_ && !guardar_(*feita))) return;
    setModalResult(platform::ui::mrOk);
    if (!isShownModally()) closeForm();
}

void TformEditorAfinacao::btnCancelarClick() {
    setModalResult(platform::ui::mrCancel);
    if (!isShownModally()) closeForm();
}

void TformEditorAfinacao::formKeyDown(int& key, Qt::KeyboardModifiers) {
    namespace k = platform::ui::keys;
    // Return and Escape are consumed by zeroing key. Other keys return untouched and reach the
    // focused control, but Return is taken even inside a combo box.
    switch (key) {
    case k::kReturn: btnOkClick(); break;
    case k::kEscape: btnCancelarClick(); break;
    default: return;
    }
    key = 0;
}
