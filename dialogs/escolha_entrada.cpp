#include "dialogs/escolha_entrada.h"

#include "i18n/gerenciador_idiomas.h"
#include "platform/core/cp1252.h"
#include "platform/ui/list_box.h"
#include "settings/configuracoes_usuario.h"

EscolhaEntrada::EscolhaEntrada(platform::ui::ListBox& lista, const GerenciadorIdiomas& idiomas,
                               std::function<void()> mudou)
    : lista_(lista), idiomas_(idiomas), mudou_(std::move(mudou)) {
    connect(&lista_, &QListWidget::currentRowChanged, this, [this](int linha) { escolher(linha); });
}

void EscolhaEntrada::preencher() {
    preenchendo_ = true;
    entradas_ = platform::wavein::waveInListInputs();
    const std::string escolhida = platform::wavein::preferredInput();
    std::vector<std::string> linhas;
    int selecionada = entradas_.empty() ? -1 : 0;  // the default comes first
    for (std::size_t i = 0; i < entradas_.size(); ++i) {
        const auto& e = entradas_[i];
        // The server names its inputs in UTF-8; the windows show 8-bit text.
        std::string linha = platform::utf8ToCp1252(e.description.empty() ? e.name : e.description, '?');
        if (e.isDefault) linha += " " + idiomas_.obterTexto("fmAssistente", "entradaPadrao");
        linhas.push_back(linha);
        if (!escolhida.empty() && e.name == escolhida) selecionada = static_cast<int>(i);
    }
    lista_.setItems(linhas);
    lista_.setItemIndex(selecionada);
    preenchendo_ = false;
}

void EscolhaEntrada::escolher(int linha) {
    if (preenchendo_ || linha < 0 || static_cast<std::size_t>(linha) >= entradas_.size()) return;
    const auto& e = entradas_[static_cast<std::size_t>(linha)];
    const std::string nome = e.isDefault ? std::string() : e.name;
    if (nome == platform::wavein::preferredInput()) return;
    platform::wavein::setPreferredInput(nome);
    ConfiguracoesUsuario::definirEntrada(nome);
    if (mudou_) mudou_();
}
