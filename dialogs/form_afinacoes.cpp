/*
 * The tunings dialog lists the catalogue's tunings that have 4 to 6 strings, offers add, edit and
 * delete for the user's own tunings, and holds a reference pitch that can be stepped by buttons or
 * keys or heard through the measurer. indicesDasLinhas_ maps each list row to a catalogue index
 * and is rebuilt by preencherLista after every change. The pitch is edited in diapasaoEscolhido_
 * and handed to diapasao_.definir only on OK. The tuning choice is likewise applied on OK, and
 * carregarAfinacaoAtual_ runs when that choice changes. fechar stops the hold-to-repeat timer and
 * any listening before ending the dialog.
 */
#include "dialogs/form_afinacoes.h"

#include <QMouseEvent>

#include <charconv>
#include <tuple>
#include <cmath>

#include "dialogs/form_editor_afinacao.h"
#include "i18n/gerenciador_idiomas.h"
#include "i18n/preencher_texto.h"
#include "platform/core/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/keys.h"
#include "platform/ui/label.h"
#include "platform/ui/list_box.h"
#include "platform/ui/picture_control.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/window_drag.h"
#include "tuner/core/medidor_diapasao.h"
#include "tunings/gerenciador_afinacoes.h"
#include "tunings/nota.h"
#include "ui_TformAfinacoes.h"

using platform::ui::PictureControl;

namespace {

// Steps are counted in tenths of a hertz, the unit mudarDiapasao passes to somar.
constexpr int kPassoDecimos = 10;     // 1 Hz a click or key
constexpr int kPassoFinoDecimos = 1;  // 0.1 Hz with Shift
// A held button steps once on the press, again after 400 ms, and then every 60 ms; the timer's
// first firing switches its own interval to kRepeticaoMs.
constexpr int kAtrasoRepeticaoMs = 400;
constexpr int kRepeticaoMs = 60;

// A click: Shift for the fine step.
int passo(Qt::KeyboardModifiers modificadores) {
    return modificadores.testFlag(Qt::ShiftModifier) ? kPassoFinoDecimos : kPassoDecimos;
}

// A key: on many keyboards "+" is itself Shift+=, so Shift cannot mean
// "fine" there; Ctrl does.
int passoTecla(Qt::KeyboardModifiers modificadores) {
    return modificadores.testFlag(Qt::ControlModifier) ? kPassoFinoDecimos : kPassoDecimos;
}

// With a point whatever the desktop's locale, as the pitch's own value is
// written to the settings file; the screen shows the language's mark.
std::string umaDecimal(double hertz) {
    char texto[32];
    // std::to_chars ignores the locale, so 440.04 becomes "440.0". If it fails, the text is empty.
    const auto [fim, erro] = std::to_chars(texto, texto + sizeof texto, hertz, std::chars_format::fixed, 1);
    return erro == std::errc() ? std::string(texto, fim) : std::string();
}

}  // namespace

TformAfinacoes::TformAfinacoes(const GerenciadorIdiomas& idiomas, GerenciadorAfinacoes& afinacoes,
                               std::function<void()> carregarAfinacaoAtual, DiapasaoEscolha diapasao,
                               QWidget* owner)
    : Form(owner, platform::ui::FormBorder::None),
      idiomas_(idiomas),
      ui_(std::make_unique<Ui::TformAfinacoes>()),
      gerenciadorAfinacoes_(afinacoes),
      carregarAfinacaoAtual_(std::move(carregarAfinacaoAtual)),
      diapasao_(std::move(diapasao)) {
    ui_->setupUi(this);
    // Fixes the dialog at the size that setupUi gave it.
    setFixedSize(size());
    setKeyPreview(true);

    ui_->lblSelecione->setCaption(idiomas.obterTexto("fmAfinacoes", "lblSelecione"));
    // The same background as the assistant's pages.
    ui_->imgFundo->setPicture(idiomas.obterImagem("fmAssistente", "imgFundo"));
    ui_->imgBtnOk->setPicture(idiomas.obterImagem("fmAfinacoes", "imgBtnOk"));
    ui_->imgBtnOkI->setPicture(idiomas.obterImagem("fmAfinacoes", "imgBtnOkI"));
    ui_->imgBtnCancelar->setPicture(idiomas.obterImagem("fmAfinacoes", "imgBtnCancelar"));
    ui_->imgBtnCancelarI->setPicture(idiomas.obterImagem("fmAfinacoes", "imgBtnCancelarI"));
    ui_->btnOk->assignPicture(*ui_->imgBtnOk);
    ui_->btnCancelar->assignPicture(*ui_->imgBtnCancelar);
    // In each pair the second picture is the one later passed to bindPictureButton as the pressed
    // picture.
    const std::pair<PictureControl*, const char*> imagensDiapasao[] = {
        {ui_->imgBtnDiapasaoMenos, "imgBtnDiapasaoMenos"}, {ui_->imgBtnDiapasaoMenosI, "imgBtnDiapasaoMenosI"},
        {ui_->imgBtnDiapasaoMais, "imgBtnDiapasaoMais"},   {ui_->imgBtnDiapasaoMaisI, "imgBtnDiapasaoMaisI"},
        {ui_->imgBtnOuvirDiapasao, "imgBtnOuvirDiapasao"}, {ui_->imgBtnOuvirDiapasaoI, "imgBtnOuvirDiapasaoI"},
    };
    for (const auto& [controle, chave] : imagensDiapasao)
        controle->setPicture(idiomas.obterImagem("fmAfinacoes", chave));
    ui_->btnDiapasaoMenos->assignPicture(*ui_->imgBtnDiapasaoMenos);
    ui_->btnDiapasaoMais->assignPicture(*ui_->imgBtnDiapasaoMais);
    ui_->btnOuvirDiapasao->assignPicture(*ui_->imgBtnOuvirDiapasao);
    ui_->btnDiapasaoMenos->setHint(idiomas.obterTexto("fmAfinacoes", "hintBtnDiapasaoMenos"));
    ui_->btnDiapasaoMais->setHint(idiomas.obterTexto("fmAfinacoes", "hintBtnDiapasaoMais"));
    ui_->btnOuvirDiapasao->setHint(idiomas.obterTexto("fmAfinacoes", "hintBtnOuvirDiapasao"));

    const std::pair<PictureControl*, const char*> imagensEdicao[] = {
        {ui_->imgBtnNova, "imgBtnNova"},       {ui_->imgBtnNovaI, "imgBtnNovaI"},
        {ui_->imgBtnEditar, "imgBtnEditar"},   {ui_->imgBtnEditarI, "imgBtnEditarI"},
        {ui_->imgBtnExcluir, "imgBtnExcluir"}, {ui_->imgBtnExcluirI, "imgBtnExcluirI"},
    };
    for (const auto& [controle, chave] : imagensEdicao) controle->setPicture(idiomas.obterImagem("fmAfinacoes", chave));
    // Each entry holds the button, its normal and pressed pictures, its hint key, and the member
    // function its click runs. acao is copied into the lambda because a structured binding cannot
    // be captured directly before C++20.
    const std::tuple<PictureControl*, PictureControl*, PictureControl*, const char*, void (TformAfinacoes::*)()>
        botoesEdicao[] = {
            {ui_->btnNova, ui_->imgBtnNova, ui_->imgBtnNovaI, "hintBtnNova", &TformAfinacoes::btnNovaClick},
            {ui_->btnEditar, ui_->imgBtnEditar, ui_->imgBtnEditarI, "hintBtnEditar", &TformAfinacoes::btnEditarClick},
            {ui_->btnExcluir, ui_->imgBtnExcluir, ui_->imgBtnExcluirI, "hintBtnExcluir",
             &TformAfinacoes::btnExcluirClick},
        };
    for (const auto& [botao, normal, pressionado, dica, acao] : botoesEdicao) {
        botao->assignPicture(*normal);
        botao->setHint(idiomas.obterTexto("fmAfinacoes", dica));
        platform::ui::bindPictureButton(botao, normal, pressionado);
        connect(botao, &PictureControl::clicked, this, [this, acao = acao] { (this->*acao)(); });
    }

    // The list is filled before the row-change connection is made, so filling does not signal;
    // preencherLista calls mostrarBotoesEdicao itself instead.
    preencherLista();
    connect(ui_->listaAfinacoes, &QListWidget::currentRowChanged, this, [this] { mostrarBotoesEdicao(); });

    platform::ui::bindPictureButton(ui_->btnOk, ui_->imgBtnOk, ui_->imgBtnOkI);
    platform::ui::bindPictureButton(ui_->btnCancelar, ui_->imgBtnCancelar, ui_->imgBtnCancelarI);
    connect(ui_->btnOk, &PictureControl::clicked, this, [this] { btnOkClick(); });
    connect(ui_->btnCancelar, &PictureControl::clicked, this, [this] { btnCancelarClick(); });
    connect(ui_->listaAfinacoes, &platform::ui::ListBox::doubleClicked, this, [this] { listaAfinacoesDblClick(); });
    platform::ui::enableWindowDrag(ui_->imgFundo);

    platform::ui::bindPictureButton(ui_->btnDiapasaoMenos, ui_->imgBtnDiapasaoMenos, ui_->imgBtnDiapasaoMenosI);
    platform::ui::bindPictureButton(ui_->btnDiapasaoMais, ui_->imgBtnDiapasaoMais, ui_->imgBtnDiapasaoMaisI);
    platform::ui::bindPictureButton(ui_->btnOuvirDiapasao, ui_->imgBtnOuvirDiapasao, ui_->imgBtnOuvirDiapasaoI);
    // A step as the button goes down (the press itself tells whether Shift
    // is held), more while it is held.
    for (PictureControl* botao : {ui_->btnDiapasaoMenos, ui_->btnDiapasaoMais}) botao->installEventFilter(this);
    // The press is handled in eventFilter; mouseUp stops the repeat and clears the held step, so a
    // later timer firing cannot step again.
    for (PictureControl* botao : {ui_->btnDiapasaoMenos, ui_->btnDiapasaoMais})
        connect(botao, &PictureControl::mouseUp, this, [this](auto*, auto, auto) {
            repeticao_.setEnabled(false);
            passoSegurado_ = 0;
        });
    // Each firing repeats the step taken at the press, with the same sign and size.
    repeticao_.setOnTimer([this] {
        repeticao_.setInterval(kRepeticaoMs);
        mudarDiapasao(passoSegurado_);
    });
    connect(ui_->btnOuvirDiapasao, &PictureControl::clicked, this, [this] { btnOuvirDiapasaoClick(); });
    // The measurer calls aoOuvir while listening and when it ends; the destructor clears this
    // callback.
    if (diapasao_.ouvir) diapasao_.ouvir->definirAoAtualizar([this] { aoOuvir(); });
    mostrarDiapasao();

    // Tab goes from the list through the buttons, each showing its focus.
    QWidget* anterior = ui_->listaAfinacoes;
    for (PictureControl* botao : {ui_->btnDiapasaoMenos, ui_->btnDiapasaoMais, ui_->btnOuvirDiapasao, ui_->btnOk,
                                  ui_->btnCancelar}) {
        botao->setFocusable(true);
        setTabOrder(anterior, botao);
        anterior = botao;
    }
}

// Cancels any listening and clears the callback that captures this, so the callback cannot run on
// a destroyed form.
TformAfinacoes::~TformAfinacoes() {
    if (diapasao_.ouvir) {
        diapasao_.ouvir->cancelar();
        diapasao_.ouvir->definirAoAtualizar({});
    }
}

platform::ui::ListBox* TformAfinacoes::listaAfinacoes() const { return ui_->listaAfinacoes; }
PictureControl* TformAfinacoes::btnOk() const { return ui_->btnOk; }
PictureControl* TformAfinacoes::btnCancelar() const { return ui_->btnCancelar; }
PictureControl* TformAfinacoes::imgFundo() const { return ui_->imgFundo; }
PictureControl* TformAfinacoes::btnDiapasaoMenos() const { return ui_->btnDiapasaoMenos; }
PictureControl* TformAfinacoes::btnDiapasaoMais() const { return ui_->btnDiapasaoMais; }
PictureControl* TformAfinacoes::btnOuvirDiapasao() const { return ui_->btnOuvirDiapasao; }
PictureControl* TformAfinacoes::btnNova() const { return ui_->btnNova; }
PictureControl* TformAfinacoes::btnEditar() const { return ui_->btnEditar; }
PictureControl* TformAfinacoes::btnExcluir() const { return ui_->btnExcluir; }
platform::ui::Label* TformAfinacoes::lblDiapasao() const { return ui_->lblDiapasao; }
platform::ui::Label* TformAfinacoes::lblEstadoDiapasao() const { return ui_->lblEstadoDiapasao; }
QWidget* TformAfinacoes::barraOuvir() const { return ui_->barraOuvir; }

// Only tunings with 4 to 6 strings get a row. selecionar is a catalogue index: its row is selected
// when it has one, and otherwise nothing is. For example, catalogue entries 0 (6 strings), 1 (7
// strings) and 2 (4 strings) give rows mapping to 0 and 2, and selecionar 2 selects row 1.
void TformAfinacoes::preencherLista(std::int32_t selecionar) {
    ui_->listaAfinacoes->clear();
    indicesDasLinhas_.clear();
    int linha = -1;
    for (std::int32_t i = 0; i < gerenciadorAfinacoes_.obterQuantidade(); ++i) {
        const Afinacao& afinacao = gerenciadorAfinacoes_.obterAfinacao(i);
        const std::int32_t cordas = afinacao.obterNumeroCordas();
        if (cordas >= 4 && cordas <= 6) {
            if (i == selecionar) linha = static_cast<int>(indicesDasLinhas_.size());
            ui_->listaAfinacoes->addItem(afinacao.obterDescricao());
            indicesDasLinhas_.push_back(i);
        }
    }
    ui_->listaAfinacoes->setItemIndex(linha);
    mostrarBotoesEdicao();
}

// Returns -1 when no row is selected or the row has no mapping.
std::int32_t TformAfinacoes::indiceSelecionado() const {
    const int linha = ui_->listaAfinacoes->itemIndex();
    return linha >= 0 && linha < static_cast<int>(indicesDasLinhas_.size()) ? indicesDasLinhas_[linha] : -1;
}

void TformAfinacoes::mostrarBotoesEdicao() {
    // With no selection, doUsuario receives -1.
    const bool doUsuario = gerenciadorAfinacoes_.doUsuario(indiceSelecionado());
    ui_->btnEditar->setVisible(doUsuario);
    ui_->btnExcluir->setVisible(doUsuario);
}

void TformAfinacoes::mensagemGravar(const std::string& arquivo) {
    platform::ui::showMessage(preencherTexto(idiomas_.obterTexto("fmAfinacoes", "erroGravar"), {{"arquivo", arquivo}}),
                              idiomas_.obterTexto("geral", "tituloAtencao"));
}

// The editor is modal, so showModal returns only after it closes. guardar is held by reference,
// and it outlives every call the editor makes to it. When saving raises EFCreateError, the message
// is shown and false goes back to the editor; other exceptions pass through.
void TformAfinacoes::editar(const Afinacao* afinacao, const std::function<void(const Afinacao&)>& guardar) {
    editor_ = std::make_unique<TformEditorAfinacao>(
        idiomas_,
        [this, &guardar](const Afinacao& feita) {
            try {
                guardar(feita);
                return true;
            } catch (const EFCreateError& e) {
                mensagemGravar(e.message());
                return false;
            }
        },
        this);
    editor_->iniciar(afinacao);
    editor_->showModal();
    editor_.reset();
    ui_->listaAfinacoes->setFocus();
}

void TformAfinacoes::btnNovaClick() {
    std::int32_t nova = -1;
    // nova stays -1 when nothing was saved, and the list is then not rebuilt.
    editar(nullptr, [&](const Afinacao& feita) { nova = gerenciadorAfinacoes_.adicionar(feita); });
    if (nova >= 0) preencherLista(nova);
}

void TformAfinacoes::btnEditarClick() {
    const std::int32_t indice = indiceSelecionado();
    // Repeats the check that hides the button, for any other way of reaching this.
    if (!gerenciadorAfinacoes_.doUsuario(indice)) return;
    bool mudou = false;
    editar(&gerenciadorAfinacoes_.obterAfinacao(indice), [&](const Afinacao& feita) {
        gerenciadorAfinacoes_.substituir(indice, feita);
        mudou = true;
    });
    if (!mudou) return;
    preencherLista(indice);
    // When the edited tuning is the one in use, carregarAfinacaoAtual_ loads it again so the
    // change takes effect.
    if (indice == gerenciadorAfinacoes_.obterIndiceAtual() && carregarAfinacaoAtual_) carregarAfinacaoAtual_();
}

void TformAfinacoes::btnExcluirClick() {
    const std::int32_t indice = indiceSelecionado();
    if (!gerenciadorAfinacoes_.doUsuario(indice)) return;
    auto texto = [this](const char* chave) { return idiomas_.obterTexto("fmAfinacoes", chave); };
    const std::string pergunta =
        preencherTexto(texto("msgExcluir"), {{"afinacao", gerenciadorAfinacoes_.obterAfinacao(indice).obterDescricao()}});
    if (!platform::ui::askQuestion(pergunta, idiomas_.obterTexto("geral", "nomeAplicacao"), texto("btnSim"),
                                   texto("btnNao")))
        return;
    // Taken before the removal, which shifts the indices after it.
    const bool eraAtual = indice == gerenciadorAfinacoes_.obterIndiceAtual();
    try {
        // If the removal cannot be written, the message is shown and the list stays as it was.
        gerenciadorAfinacoes_.remover(indice);
    } catch (const EFCreateError& e) {
        mensagemGravar(e.message());
        return;
    }
    // The line that took its place, or the one before when it was the last.
    preencherLista(indice < gerenciadorAfinacoes_.obterQuantidade() ? indice : indice - 1);
    if (eraAtual && carregarAfinacaoAtual_) carregarAfinacaoAtual_();
}

// Each showing starts again from the current tuning and the pitch in effect, dropping steps that a
// cancel left unconfirmed. Without obter, the pitch starts as a default Diapasao.
void TformAfinacoes::formShow() {
    int linha = -1;
    const std::int32_t atual = gerenciadorAfinacoes_.obterIndiceAtual();
    for (std::size_t l = 0; l < indicesDasLinhas_.size(); ++l)
        if (indicesDasLinhas_[l] == atual) linha = static_cast<int>(l);
    ui_->listaAfinacoes->setItemIndex(linha);
    ui_->listaAfinacoes->setFocus();
    mostrarBotoesEdicao();
    diapasaoEscolhido_ = diapasao_.obter ? diapasao_.obter() : Diapasao();
    ui_->lblEstadoDiapasao->setCaption("");
    ui_->barraOuvir->setVisible(false);
    mostrarDiapasao();
}

// Keys handled here set key to 0; every other key returns untouched.
void TformAfinacoes::formKeyDown(int& key, Qt::KeyboardModifiers shift) {
    namespace k = platform::ui::keys;
    switch (key) {
    case k::kReturn:
        // Enter presses the button that has the focus; anywhere else it is OK.
        if (auto* botao = qobject_cast<PictureControl*>(focusWidget()))
            botao->click();
        else
            btnOkClick();
        break;
    case k::kEscape: btnCancelarClick(); break;
    case k::kAdd:
    case k::kOemPlus: mudarDiapasao(passoTecla(shift)); break;
    case k::kSubtract:
    case k::kOemMinus: mudarDiapasao(-passoTecla(shift)); break;
    default: return;  // the arrows move the list selection
    }
    key = 0;
}

// Only a left press on either step button starts a hold, and every event still goes on to
// Form::eventFilter.
bool TformAfinacoes::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(evento);
        const int sentido = objeto == ui_->btnDiapasaoMais ? +1 : objeto == ui_->btnDiapasaoMenos ? -1 : 0;
        if (sentido != 0 && mouse->button() == Qt::LeftButton) {
            // The button gives the step's sign and Shift at the press gives its size. For example,
            // Shift on the minus button gives -1, which is -0.1 Hz, and that step is kept for all
            // repeats.
            passoSegurado_ = sentido * passo(mouse->modifiers());
            mudarDiapasao(passoSegurado_);
            repeticao_.setInterval(kAtrasoRepeticaoMs);
            repeticao_.setEnabled(true);
        }
    }
    return Form::eventFilter(objeto, evento);
}

void TformAfinacoes::mudarDiapasao(int decimos) {
    // The pitch is replaced by the value somar returns, and the label is redrawn.
    diapasaoEscolhido_ = diapasaoEscolhido_.somar(decimos);
    mostrarDiapasao();
}

void TformAfinacoes::mostrarDiapasao() {
    // The pitch text passes through idiomas_.numero before it fills the {hz} slot, so the label
    // shows the language's mark.
    ui_->lblDiapasao->setCaption(preencherTexto(idiomas_.obterTexto("fmAfinacoes", "lblDiapasao"),
                                                {{"hz", idiomas_.numero(diapasaoEscolhido_.texto())}}));
}

void TformAfinacoes::btnOuvirDiapasaoClick() {
    // Without a measurer, or while a listening is running, the click does nothing.
    if (!diapasao_.ouvir || diapasao_.ouvir->ouvindo()) return;
    // Notes are named at the pitch shown, so a second listening refines the first.
    diapasao_.ouvir->iniciar(diapasaoEscolhido_);
    ui_->lblEstadoDiapasao->setCaption(idiomas_.obterTexto("fmAfinacoes", "msgOuvindo"));
    // The bar starts empty; aoOuvir moves it in percent.
    ui_->barraOuvir->setPosition(0);
    ui_->barraOuvir->setVisible(true);
}

void TformAfinacoes::aoOuvir() {
    const MedidorDiapasao& ouvir = *diapasao_.ouvir;
    if (ouvir.ouvindo()) {
        // Progress runs from 0 to 1 and is rounded to percent, so 0.456 gives 46.
        ui_->barraOuvir->setPosition(static_cast<int>(std::lround(ouvir.progresso() * 100.0)));
        return;
    }
    ui_->barraOuvir->setVisible(false);
    const std::optional<ResultadoDiapasao> r = ouvir.resultado();
    // With no result only the bar is hidden. A found result replaces the chosen pitch; out of
    // range or no note keeps it and changes only the message.
    if (!r) return;
    const char* chave = "msgSemNota";
    if (r->tipo == ResultadoDiapasao::Tipo::encontrado) {
        chave = "msgDiapasaoOuvido";
        diapasaoEscolhido_ = *r->diapasao;
        mostrarDiapasao();
    } else if (r->tipo == ResultadoDiapasao::Tipo::foraDaFaixa) {
        chave = "msgForaDaFaixa";
    }
    // The note, the heard frequency and the pitch it implies fill the message's slots whatever its
    // kind.
    const std::string nota = nota::nomeComOitava(r->nota);
    const std::string hertz = idiomas_.numero(umaDecimal(r->hertz));
    const std::string diapasao = idiomas_.numero(umaDecimal(r->hertzDiapasao));
    ui_->lblEstadoDiapasao->setCaption(preencherTexto(idiomas_.obterTexto("fmAfinacoes", chave),
                                                      {{"nota", nota}, {"hz", hertz}, {"diapasao", diapasao}}));
}

void TformAfinacoes::btnOkClick() {
    const int linha = ui_->listaAfinacoes->itemIndex();
    // No line: an index out of range, which the catalogue takes as tuning 0.
    const std::int32_t escolhida =
        linha >= 0 && linha < static_cast<int>(indicesDasLinhas_.size()) ? indicesDasLinhas_[linha] : -1;
    // Confirming the tuning already in use does not select it again or reload it.
    if (escolhida != gerenciadorAfinacoes_.obterIndiceAtual()) {
        gerenciadorAfinacoes_.selecionarAfinacao(escolhida);
        if (carregarAfinacaoAtual_) carregarAfinacaoAtual_();
    }
    // The pitch is handed on only when it differs from the one in effect, or when there is no
    // obter to compare it with.
    if (diapasao_.definir && (!diapasao_.obter || diapasao_.obter() != diapasaoEscolhido_))
        diapasao_.definir(diapasaoEscolhido_);
    fechar(platform::ui::mrOk);
}

void TformAfinacoes::btnCancelarClick() { fechar(platform::ui::mrCancel); }

void TformAfinacoes::listaAfinacoesDblClick() { btnOkClick(); }

// Both OK and Cancel end here. The repeat timer stops so a held button cannot step after closing,
// listening is cancelled, and closeForm is called only when the dialog is not shown modally.
void TformAfinacoes::fechar(int resultado) {
    repeticao_.setEnabled(false);
    passoSegurado_ = 0;
    if (diapasao_.ouvir) diapasao_.ouvir->cancelar();
    ui_->barraOuvir->setVisible(false);
    setModalResult(resultado);
    if (!isShownModally()) closeForm();
}
