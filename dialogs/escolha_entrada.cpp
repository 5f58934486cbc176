/*
 * Fills the input list from a worker thread and hands the answer back to the main thread through a
 * notice window. preencher starts the thread, which stores resposta_ and then posts; the notice
 * handler joins the thread and calls listar. A request made while a question is already out is
 * remembered in outraVez_ and asked once the first answer is listed. listar refills the list with
 * preenchendo_ set, so the selections it makes never reach escolher, which records only the user's
 * choices.
 */
#include "dialogs/escolha_entrada.h"

#include "i18n/gerenciador_idiomas.h"
#include "platform/core/notice_window.h"
#include "platform/core/cp1252.h"
#include "platform/ui/list_box.h"
#include "settings/configuracoes_usuario.h"

EscolhaEntrada::EscolhaEntrada(platform::ui::ListBox& lista, const GerenciadorIdiomas& idiomas,
                               std::function<void()> mudou)
    : lista_(lista),
      idiomas_(idiomas),
      mudou_(std::move(mudou)),
      aviso_(std::make_unique<platform::NoticeWindow>([this](unsigned, std::uintptr_t, std::intptr_t) {
          pergunta_.join();  // its last act was the post
          perguntando_ = false;
          // resposta_ is moved out here; the next question writes it afresh.
          listar(std::move(resposta_));
          if (outraVez_) {
              outraVez_ = false;
              // However many preencher calls came in meanwhile, they collapse into this one new
              // question.
              preencher();
          }
      })) {
    connect(&lista_, &QListWidget::currentRowChanged, this, [this](int linha) { escolher(linha); });
}

EscolhaEntrada::~EscolhaEntrada() {
    // The thread captures this, so it must finish before any member is destroyed.
    if (pergunta_.joinable()) pergunta_.join();
    aviso_.reset();  // drops the answer still pending
}

void EscolhaEntrada::preencher() {
    if (perguntando_) {
        outraVez_ = true;
        return;
    }
    perguntando_ = true;
    platform::NoticeWindow* aviso = aviso_.get();
    pergunta_ = std::thread([this, aviso] {
        resposta_ = platform::wavein::waveInListInputs();
        aviso->post(0);
    });
}

void EscolhaEntrada::listar(std::vector<platform::wavein::InputDevice> entradas) {
    preenchendo_ = true;
    entradas_ = std::move(entradas);
    const std::string escolhida = platform::wavein::preferredInput();
    std::vector<std::string> linhas;
    // If no input matches the preferred one, the first line is selected, which is the server's
    // default. With no inputs at all, -1 clears the selection.
    int selecionada = entradas_.empty() ? -1 : 0;  // the default comes first
    for (std::size_t i = 0; i < entradas_.size(); ++i) {
        const auto& e = entradas_[i];
        // The server names its inputs in UTF-8; the windows show 8-bit text.
        std::string linha = platform::utf8ToCp1252(e.description.empty() ? e.name : e.description, '?');
        // The mark first: a long name is cut at the list's edge.
        if (e.isDefault) linha = idiomas_.obterTexto("fmAssistente", "entradaPadrao") + " " + linha;
        linhas.push_back(linha);
        if (!escolhida.empty() && e.name == escolhida) selecionada = static_cast<int>(i);
    }
    lista_.setItems(linhas);
    lista_.setItemIndex(selecionada);
    preenchendo_ = false;
}

void EscolhaEntrada::escolher(int linha) {
    // Ignores selections made by listar, a cleared selection (-1), and any row past the stored
    // inputs.
    if (preenchendo_ || linha < 0 || static_cast<std::size_t>(linha) >= entradas_.size()) return;
    const auto& e = entradas_[static_cast<std::size_t>(linha)];
    // The server's default is stored as an empty name, which clears the preference. Choosing the
    // input already preferred changes nothing and does not call mudou_.
    const std::string nome = e.isDefault ? std::string() : e.name;
    if (nome == platform::wavein::preferredInput()) return;
    platform::wavein::setPreferredInput(nome);
    ConfiguracoesUsuario::definirEntrada(nome);
    if (mudou_) mudou_();
}
