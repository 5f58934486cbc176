/*
 * Runs the setup assistant's window. The constructor loads captions and pictures from the language
 * manager, builds a recorder whose sample blocks feed the level meter, wraps that recorder in
 * RetomadaCaptura, and wires the footer buttons and each page's shown signal. Capture starts in
 * formShow and stops in formClose. reiniciarCaptura restarts it when another input is picked on
 * the microphone page. Each page's shown handler decides which footer buttons are visible, and the
 * next button's tag picks its picture pair in imagensBotao_, so the same button becomes finish on
 * the last page. Paging, the keys and the close button all go through btnAnteriorClick,
 * btnProximoClick and btnFecharClick.
 */
#include "dialogs/form_assistente.h"

#include <cstdlib>
#include <exception>

#include "audio/recorder.h"
#include "audio/retomada_captura.h"
#include "dialogs/escolha_entrada.h"
#include "i18n/gerenciador_idiomas.h"
#include "platform/core/exceptions.h"
#include "platform/shell/shell.h"
#include "platform/ui/application.h"
#include "platform/ui/keys.h"
#include "platform/ui/label.h"
#include "platform/ui/list_box.h"
#include "platform/ui/page_control.h"
#include "platform/ui/picture_control.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/window_drag.h"
#include "ui_TformAssistente.h"

using platform::ui::PictureControl;

TformAssistente::TformAssistente(const GerenciadorIdiomas& idiomas, std::function<void(int codigo)> mostrarErroAudio,
                                 QWidget* owner)
    : Form(owner, platform::ui::FormBorder::None),
      ui_(std::make_unique<Ui::TformAssistente>()),
      idiomas_(idiomas),
      mostrarErroAudio_(std::move(mostrarErroAudio)) {
    // The form's own pictures live in this static library's resources.
    Q_INIT_RESOURCE(dialogs);
    // setupUi must run before any ui_ member is touched; setFixedSize(size()) then locks the
    // window to the size the designer file gave it.
    ui_->setupUi(this);
    setFixedSize(size());
    // Key preview lets formKeyDown see Escape and the arrow keys before the focused control does.
    setKeyPreview(true);
    setCaption("Zelmora Quindral - Assistente");

    ui_->lblTextoTab0->setCaption(idiomas.obterTexto("fmAssistente", "lblTextoTab0"));
    ui_->lblTextoTab1->setCaption(idiomas.obterTexto("fmAssistente", "lblTextoTab1"));
    ui_->lblTexto1Tab2->setCaption(idiomas.obterTexto("fmAssistente", "lblTexto1Tab2"));
    ui_->lblTexto2Tab2->setCaption(idiomas.obterTexto("fmAssistente", "lblTexto2Tab2"));
    ui_->lblTextoTab3->setCaption(idiomas.obterTexto("fmAssistente", "lblTextoTab3"));
    ui_->lblTextoTab4->setCaption(idiomas.obterTexto("fmAssistente", "lblTextoTab4"));

    ui_->imagemBackGround0->setPicture(idiomas.obterImagem("fmAssistente", "imgFundo"));
    ui_->imgBtnAnterior->setPicture(idiomas.obterImagem("fmAssistente", "imgBtnAnterior"));
    ui_->imgBtnAnteriorI->setPicture(idiomas.obterImagem("fmAssistente", "imgBtnAnteriorI"));
    ui_->imgBtnProximo->setPicture(idiomas.obterImagem("fmAssistente", "imgBtnProximo"));
    ui_->imgBtnProximoI->setPicture(idiomas.obterImagem("fmAssistente", "imgBtnProximoI"));
    ui_->imgBtnConfiguracoes->setPicture(idiomas.obterImagem("fmAssistente", "imgBtnConfiguracoes"));
    ui_->imgBtnConfiguracoesI->setPicture(idiomas.obterImagem("fmAssistente", "imgBtnConfiguracoesI"));

    // Pages 1..4 copy page 0's background, so the language supplies a single background picture.
    for (int i = 1; i < QuantidadePaginas; ++i) imagemBackGround(i)->assignPicture(*ui_->imagemBackGround0);
    // Each button starts with its normal picture; the pressed one is swapped in only while the
    // mouse is down.
    ui_->btnFechar->assignPicture(*ui_->imgBtnFechar);
    ui_->btnProximo->assignPicture(*ui_->imgBtnProximo);
    ui_->btnAnterior->assignPicture(*ui_->imgBtnAnterior);
    ui_->btnConfiguracoes->assignPicture(*ui_->imgBtnConfiguracoes);

    gravador_ = std::make_unique<TRecorder>();
    // Auto start is off, so nothing is captured until formShow starts it through retomada_. 256
    // frames at 11025 Hz give a meter update about every 23 ms.
    gravador_->SetAutoStart(false);
    gravador_->OnSample = [this](TRecorder* sender) { gravadorSample(sender); };
    gravador_->SetBufSize(256);
    gravador_->Quality().SetBitsPerSample(8);
    gravador_->Quality().SetChannels(1);
    gravador_->Quality().SetFrequency(11025);
    gravador_->Device().Setid(-1);
    // Of the three notices passed in, the first forwards a result code to mostrarErroAudio_ when
    // one is set, the second zeroes the meter, and the third dismisses the lost-input message.
    retomada_ = std::make_unique<RetomadaCaptura>(
        *gravador_, RetomadaCaptura::Avisos{[this](int codigo) {
                                                if (mostrarErroAudio_) mostrarErroAudio_(codigo);
                                            },
                                            [this] { ui_->medidorVolume->setPosition(0); },
                                            [] { platform::ui::dismissMessages(kMensagemEntradaPerdida); }});

    imgBtnConcluir_ = std::make_unique<PictureControl>();
    imgBtnConcluirI_ = std::make_unique<PictureControl>();
    imgBtnConcluir_->setPicture(idiomas.obterImagem("fmAssistente", "imgBtnConcluir"));
    imgBtnConcluirI_->setPicture(idiomas.obterImagem("fmAssistente", "imgBtnConcluirI"));
    // The order fixes the tags: close 0/1, previous 2/3, next 4/5, volume control 6/7, finish 8/9.
    // A tag whose tag + 1 falls outside the ten entries makes at() throw std::out_of_range.
    imagensBotao_ = {ui_->imgBtnFechar,         ui_->imgBtnFecharI,        ui_->imgBtnAnterior, ui_->imgBtnAnteriorI,
                     ui_->imgBtnProximo,        ui_->imgBtnProximoI,       ui_->imgBtnConfiguracoes,
                     ui_->imgBtnConfiguracoesI, imgBtnConcluir_.get(),     imgBtnConcluirI_.get()};

    // This range is the scale of the peak absolute sample that gravadorSample writes into the
    // meter.
    ui_->medidorVolume->setRange(0, 8192);

    // Each click of a fast double click moves one page.
    connect(ui_->btnAnterior, &PictureControl::clicked, this, [this] { btnAnteriorClick(); });
    connect(ui_->btnAnterior, &PictureControl::doubleClicked, this, [this] { btnAnteriorClick(); });
    connect(ui_->btnProximo, &PictureControl::clicked, this, [this] { btnProximoClick(); });
    connect(ui_->btnProximo, &PictureControl::doubleClicked, this, [this] { btnProximoClick(); });
    connect(ui_->btnFechar, &PictureControl::clicked, this, [this] { btnFecharClick(); });
    connect(ui_->btnConfiguracoes, &PictureControl::clicked, this, [this] { btnConfiguracoesClick(); });
    for (PictureControl* botao : {ui_->btnFechar, ui_->btnAnterior, ui_->btnProximo, ui_->btnConfiguracoes}) {
        // All four footer buttons share these handlers despite their name. A press shows the
        // picture at the button's tag + 1, and a release restores the one at its tag.
        connect(botao, &PictureControl::mouseDown, this, [this](PictureControl* b) { btnFecharMouseDown(b); });
        connect(botao, &PictureControl::mouseUp, this, [this](PictureControl* b) { btnFecharMouseUp(b); });
    }

    // The flags are previous, next and volume control, in that order. The inputs list is refilled
    // every time page 1 appears.
    connect(ui_->tab0, &platform::ui::Page::shown, this, [this] { mostrarBotoes(false, true, false); });
    // EscolhaEntrada calls reiniciarCaptura when the user picks another input in the list.
    escolhaEntrada_ = std::make_unique<EscolhaEntrada>(*ui_->listaEntradas, idiomas_, [this] { reiniciarCaptura(); });
    connect(ui_->tab1, &platform::ui::Page::shown, this, [this] {
        mostrarBotoes(true, true, true);
        escolhaEntrada_->preencher();
    });
    connect(ui_->tab2, &platform::ui::Page::shown, this, [this] { mostrarBotoes(true, true, false); });
    connect(ui_->tab3, &platform::ui::Page::shown, this, [this] { mostrarBotoes(true, true, false); });
    connect(ui_->tab4, &platform::ui::Page::shown, this, [this] { mostrarBotoes(true, true, false); });

    // Dragging any page's background moves the borderless window.
    for (int i = 0; i < QuantidadePaginas; ++i) platform::ui::enableWindowDrag(imagemBackGround(i));

    // Tab walks the footer's buttons, each showing its focus; Enter and the
    // space bar press the one that has it.
    PictureControl* ordem[] = {ui_->btnFechar, ui_->btnConfiguracoes, ui_->btnAnterior, ui_->btnProximo};
    for (PictureControl* botao : ordem) botao->setFocusable(true);
    // Chains the four buttons in the order close, volume control, previous, next.
    for (std::size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);
}

TformAssistente::~TformAssistente() = default;

void TformAssistente::definirControleVolume(std::string programa, std::vector<std::string> argumentos) {
    programaVolume_ = std::move(programa);
    argumentosVolume_ = std::move(argumentos);
}

platform::ui::PageControl* TformAssistente::paginas() const { return ui_->paginas; }
platform::ui::ProgressBar* TformAssistente::medidorVolume() const { return ui_->medidorVolume; }
PictureControl* TformAssistente::btnFechar() const { return ui_->btnFechar; }
PictureControl* TformAssistente::btnAnterior() const { return ui_->btnAnterior; }
PictureControl* TformAssistente::btnProximo() const { return ui_->btnProximo; }
PictureControl* TformAssistente::btnConfiguracoes() const { return ui_->btnConfiguracoes; }

PictureControl* TformAssistente::imagemBackGround(int pagina) const {
    switch (pagina) {
    case 0: return ui_->imagemBackGround0;
    case 1: return ui_->imagemBackGround1;
    case 2: return ui_->imagemBackGround2;
    case 3: return ui_->imagemBackGround3;
    case 4: return ui_->imagemBackGround4;
    default: return nullptr;
    }
}

void TformAssistente::formShow() {
    // Every showing starts at page 0, whatever page the last one ended on.
    ui_->paginas->setActivePageIndex(0);
    try {
        retomada_->iniciar();
    } catch (const EInOutError& e) {
        // The assistant stays usable, only without its meter.
        if (mostrarErroAudio_) mostrarErroAudio_(e.ErrorCode);
    }
}

// Another input chosen: the meter follows it at once.
void TformAssistente::reiniciarCaptura() {
    // While hidden no capture runs, and formShow opens the chosen input at the next showing, so
    // there is nothing to restart here.
    if (!isVisible()) return;
    // Capture stops first, so the start that follows opens the newly chosen input.
    retomada_->parar();
    try {
        retomada_->iniciar();
    } catch (const EInOutError& e) {
        if (mostrarErroAudio_) mostrarErroAudio_(e.ErrorCode);
    }
}

platform::ui::ListBox* TformAssistente::listaEntradas() const { return ui_->listaEntradas; }

void TformAssistente::formClose() {
    // Stopping on close means the recorder holds the input only while the assistant is shown.
    retomada_->parar();
}

void TformAssistente::formKeyDown(int& key, Qt::KeyboardModifiers) {
    // The key goes on to the focused control in every case.
    switch (key) {
    case platform::ui::keys::kEscape: closeForm(); break;
    // The arrow keys follow the buttons' visibility. Left does nothing on page 0, where previous
    // is hidden, and Right on the last page finishes through btnProximoClick.
    case platform::ui::keys::kLeft:
        if (!ui_->btnAnterior->isHidden()) btnAnteriorClick();
        break;
    case platform::ui::keys::kRight:
        if (!ui_->btnProximo->isHidden()) btnProximoClick();
        break;
    default: break;
    }
}

void TformAssistente::btnAnteriorClick() {
    const int i = ui_->paginas->activePageIndex();
    // This is a no-op on page 0.
    if (i - 1 >= 0) ui_->paginas->setActivePageIndex(i - 1);
}

void TformAssistente::btnProximoClick() {
    const int i = ui_->paginas->activePageIndex();
    // For example, from page 3 this moves to page 4; from page 4, i + 1 is 5 and the assistant
    // finishes instead.
    if (i + 1 < QuantidadePaginas)
        ui_->paginas->setActivePageIndex(i + 1);
    else
        btnFecharClick();  // finish: the way forward from the last page
}

void TformAssistente::btnFecharClick() {
    // Returns to page 0 before closing, so the buttons and page are reset for the next showing.
    ui_->paginas->setActivePageIndex(0);
    setModalResult(platform::ui::mrOk);
    // closeForm is called only when the form is not shown modally; in a modal showing only the
    // result is set here.
    if (!isShownModally()) closeForm();
}

void TformAssistente::btnConfiguracoesClick() {
    bool iniciou = false;
    try {
        // A throw from startProgram counts as a failed start, like a false return. Either way the
        // erroAbrirConfiguracoes text is shown, captioned with the application's name.
        iniciou = platform::shell::startProgram(programaVolume_, argumentosVolume_);
    } catch (const std::exception&) {
        iniciou = false;
    }
    if (!iniciou)
        platform::ui::showMessage(idiomas_.obterTexto("fmAssistente", "erroAbrirConfiguracoes"),
                                  idiomas_.obterTexto("geral", "nomeAplicacao"));
}

void TformAssistente::mostrarBotoes(bool anterior, bool proximo, bool configuracoes) {
    // On the last page the next button is the finish button.
    const bool ultima = ui_->paginas->activePageIndex() == QuantidadePaginas - 1;
    // For example, on page 4 the tag is 8, giving imgBtnConcluir_, and a press shows index 9,
    // imgBtnConcluirI_. On pages 0..3 the tag is 4, giving the next pictures 4 and 5.
    ui_->btnProximo->setTag(ultima ? 8 : 4);
    ui_->btnProximo->assignPicture(*imagensBotao_.at(static_cast<std::size_t>(ui_->btnProximo->tag())));
    ui_->btnAnterior->setVisible(anterior);
    ui_->btnProximo->setVisible(proximo);
    ui_->btnConfiguracoes->setVisible(configuracoes);
}

void TformAssistente::btnFecharMouseDown(PictureControl* botao) {
    botao->assignPicture(*imagensBotao_.at(static_cast<std::size_t>(botao->tag() + 1)));
}

void TformAssistente::btnFecharMouseUp(PictureControl* botao) {
    botao->assignPicture(*imagensBotao_.at(static_cast<std::size_t>(botao->tag())));
}

void TformAssistente::gravadorSample(TRecorder* sender) {
    // Blocks that arrive while another window is active are dropped, so the meter keeps its last
    // level.
    if (!isActiveWindow()) return;
    int nivel = 0;
    // Takes the peak of absolute values over the whole block: samples -300, 120 and 50 give 300.
    // The result is written directly, with no decay from the previous level.
    for (int i = 0; i < sender->BufSize(); ++i) {
        const int v = std::abs(sender->SampleValue(i));
        if (v > nivel) nivel = v;
    }
    ui_->medidorVolume->setPosition(nivel);
}
