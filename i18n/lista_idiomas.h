#pragma once
// The language chooser: a small modal tool window listing the display names
// of the usable language files. No language is loaded while it shows, so it
// has no text of its own: no title, picture-only OK and Cancel buttons.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/form.h"

class QPushButton;

namespace Ui {
class TformListaIdiomas;
}

namespace platform::ui {
class ListBox;
}

class TformListaIdiomas : public platform::ui::Form {
    Q_OBJECT
public:
    TformListaIdiomas();
    ~TformListaIdiomas() override;

    // Shows `nomes` (Windows-1252) in that order with item `indice` selected
    // (-1: none), modally. Gives the selected index when closed with OK (the
    // OK button, Enter, a double click anywhere in the list), which is -1
    // with nothing selected; -1 when closed any other way, and at once while
    // termination of the application is pending.
    int escolher(const std::vector<std::string>& nomes, int indice);

    platform::ui::ListBox* listaIdiomas;
    QPushButton* btnOk;
    QPushButton* btnCancelar;

protected:
    void formShow() override;
    void formKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    void listaIdiomasDblClick();

    std::unique_ptr<Ui::TformListaIdiomas> ui_;
};
