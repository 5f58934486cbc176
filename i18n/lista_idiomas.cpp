/*
 * Builds the language chooser from its designer form and runs it as a modal dialog. escolher loads
 * the names, selects the given index and shows the form. The OK button, Enter and a double click
 * set the modal result to OK, and Cancel and Escape set it to cancel. Only an OK result reads back
 * the list's index.
 */
#include "i18n/lista_idiomas.h"

#include <QPushButton>

#include "platform/ui/keys.h"
#include "platform/ui/list_box.h"
#include "ui_TformListaIdiomas.h"

TformListaIdiomas::TformListaIdiomas()
    : Form(nullptr, platform::ui::FormBorder::ToolWindow), ui_(std::make_unique<Ui::TformListaIdiomas>()) {
    Q_INIT_RESOURCE(lista_idiomas);
    ui_->setupUi(this);
    setFixedSize(size());
    listaIdiomas = ui_->listaIdiomas;
    btnOk = ui_->btnOk;
    btnCancelar = ui_->btnCancelar;

    // Enter on a focused button presses that button; anywhere else it reaches
    // the form, which takes it as OK.
    btnOk->setAutoDefault(true);
    btnCancelar->setAutoDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { setModalResult(platform::ui::mrOk); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { setModalResult(platform::ui::mrCancel); });
    connect(listaIdiomas, &platform::ui::ListBox::doubleClicked, this, [this] { listaIdiomasDblClick(); });
}

TformListaIdiomas::~TformListaIdiomas() = default;

int TformListaIdiomas::escolher(const std::vector<std::string>& nomes, int indice) {
    listaIdiomas->setItems(nomes);
    listaIdiomas->setItemIndex(indice);
    // Any other result, however the window was closed, gives -1 and leaves the selection unread.
    if (showModal() != platform::ui::mrOk) return -1;
    return listaIdiomas->itemIndex();
}

void TformListaIdiomas::formShow() {
    btnOk->setDefault(true);
    listaIdiomas->setFocus();
}

void TformListaIdiomas::formKeyDown(int& key, Qt::KeyboardModifiers) {
    if (key == platform::ui::keys::kReturn)
        btnOk->click();
    else if (key == platform::ui::keys::kEscape)
        btnCancelar->click();
    else
        return;
    // Enter and Escape leave as 0 once their button has been clicked; any other key returns above
    // with its code untouched.
    key = 0;
}

// Anywhere in the list, on an item or below the last one.
void TformListaIdiomas::listaIdiomasDblClick() { setModalResult(platform::ui::mrOk); }
