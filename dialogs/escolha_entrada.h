#pragma once
// The input chooser of the setup assistant's microphone page: a list of the
// inputs the sound server offers, the server's default first and marked
// (the mark before the name), the one in use selected. Choosing one makes the default device record
// from it (platform::wavein::setPreferredInput) and remembers it in the
// settings; choosing the server's default remembers nothing, so that the
// program follows the server's choice again.

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/wavein/wavein.h"

class GerenciadorIdiomas;
namespace platform {
class NoticeWindow;
}
namespace platform::ui {
class ListBox;
}

class EscolhaEntrada : public QObject {
public:
    // `lista` and `idiomas` must outlive this object; `mudou` runs after the
    // user chose another input.
    EscolhaEntrada(platform::ui::ListBox& lista, const GerenciadorIdiomas& idiomas, std::function<void()> mudou);

    // Asks the sound server for its inputs, off the main thread (a server
    // that hangs keeps the answer for seconds), and lists them when they
    // come. Without a server the list is empty.
    void preencher();
    // The question is on its way.
    bool preenchendo() const { return perguntando_; }
    const std::vector<platform::wavein::InputDevice>& entradas() const { return entradas_; }
    ~EscolhaEntrada() override;  // waits for a question on its way (seconds at most)

private:
    void escolher(int linha);
    void listar(std::vector<platform::wavein::InputDevice> entradas);

    platform::ui::ListBox& lista_;
    const GerenciadorIdiomas& idiomas_;
    std::function<void()> mudou_;
    std::vector<platform::wavein::InputDevice> entradas_;
    bool preenchendo_ = false;  // the list is being filled: selections are not choices
    bool perguntando_ = false;
    bool outraVez_ = false;     // asked again while the question was on its way
    std::thread pergunta_;
    std::vector<platform::wavein::InputDevice> resposta_;  // written by pergunta_ before it posts
    std::unique_ptr<platform::NoticeWindow> aviso_;
};
