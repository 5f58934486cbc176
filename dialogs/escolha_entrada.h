#pragma once
// The input chooser of the setup assistant's microphone page: a list of the
// inputs the sound server offers, the server's default first and marked,
// the one in use selected. Choosing one makes the default device record
// from it (platform::wavein::setPreferredInput) and remembers it in the
// settings; choosing the server's default remembers nothing, so that the
// program follows the server's choice again.

#include <QObject>

#include <functional>
#include <string>
#include <vector>

#include "platform/wavein/wavein.h"

class GerenciadorIdiomas;
namespace platform::ui {
class ListBox;
}

class EscolhaEntrada : public QObject {
public:
    // `lista` and `idiomas` must outlive this object; `mudou` runs after the
    // user chose another input.
    EscolhaEntrada(platform::ui::ListBox& lista, const GerenciadorIdiomas& idiomas, std::function<void()> mudou);

    // Asks the sound server for its inputs and lists them. Without a server
    // the list is empty.
    void preencher();
    const std::vector<platform::wavein::InputDevice>& entradas() const { return entradas_; }

private:
    void escolher(int linha);

    platform::ui::ListBox& lista_;
    const GerenciadorIdiomas& idiomas_;
    std::function<void()> mudou_;
    std::vector<platform::wavein::InputDevice> entradas_;
    bool preenchendo_ = false;
};
