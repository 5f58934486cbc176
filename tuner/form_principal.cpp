#include "tuner/form_principal.h"

#include <QApplication>
#include <QColor>
#include <QIcon>

#include <cmath>
#include <cstdio>

#include "common/abrir_no_navegador.h"
#include "common/ajustar_texto_rotulo.h"
#include "audio/fft.h"
#include "audio/recorder.h"
#include "audio/retomada_captura.h"
#include "i18n/gerenciador_idiomas.h"
#include "midi/saida_midi.h"
#include "platform/clock/system_clock.h"
#include "platform/core/exceptions.h"
#include "platform/files/files.h"
#include "platform/ui/application.h"
#include "platform/ui/keys.h"
#include "platform/ui/label.h"
#include "platform/ui/look.h"
#include "platform/ui/panel.h"
#include "platform/ui/picture_control.h"
#include "platform/ui/rotate_image.h"
#include "platform/ui/text.h"
#include "platform/ui/window_drag.h"
#include "platform/wavein/wavein.h"
#include "settings/configuracoes_usuario.h"
#include "tunings/gerenciador_afinacoes.h"
#include "i18n/preencher_texto.h"
#include "tuner/core/medidor_afinacao.h"
#include "tuner/core/medidor_diapasao.h"
#include "tuner/core/medidor_preciso.h"
#include "tuner/marca_corda.h"
#include "tuner/seletor_modo.h"
#include "tunings/nota.h"
#include "ui_TformPrincipal.h"

// The form's pictures live in a static library: register them explicitly.
static void registrarImagensPrincipal() { Q_INIT_RESOURCE(principal); }

namespace {

using platform::ui::PictureControl;

// Design-time left edge of the two fitted labels: fitting moves a label, so
// each new tuning starts again from here.
constexpr int kEsquerdaRotulos = 267;

bool exibivel(const Afinacao& afinacao) {
    const int n = afinacao.obterNumeroCordas();
    return n >= 4 && n <= 6;
}

// The held reference note: General MIDI reed organ (counted from 0), whose
// sound keeps its level for as long as the key is down, on a channel of its
// own so the plucked guitar keeps channel 0 as it always had it.
constexpr uint8_t kCanalSustentado = 1;
constexpr uint8_t kProgramaSustentado = 20;

// The precise reading turns green within this many cents, as shown.
constexpr double kLeituraAfinadaCents = 1.0;
const QColor kCorLeitura(255, 255, 255);
const QColor kCorLeituraAfinada(platform::ui::look::kTuned);

}  // namespace

// "-3.2 ¢  ·  82.25 Hz" in the program's 8-bit text: the sign is an en dash
// (Windows-1252 has no minus sign), the cent sign 0xA2 and the dot 0xB7. A
// tenth of a cent is shown only when the reading is that good.
TformPrincipal::TextoLeitura TformPrincipal::textoLeitura(const LeituraPrecisa& leitura) {
    const bool decimos = leitura.incerteza <= kIncertezaDecimo;
    const double escala = decimos ? 10.0 : 1.0;
    const double mostrado = std::round(leitura.cents * escala);  // in tenths or in whole cents
    const char* sinal = mostrado > 0 ? "+" : mostrado < 0 ? "\x96" : "";
    char texto[64];
    std::snprintf(texto, sizeof texto, "%s%.*f \xA2  \xB7  %.2f Hz", sinal, decimos ? 1 : 0,
                  std::fabs(mostrado) / escala, leitura.hertz);
    return {texto, std::fabs(mostrado) <= kLeituraAfinadaCents * escala};
}

TformPrincipal::TformPrincipal(GerenciadorIdiomas& idiomas, Dependencias dependencias, QWidget* owner)
    : Form(owner, platform::ui::FormBorder::None),
      idiomas_(idiomas),
      dependencias_(std::move(dependencias)),
      ui_(new Ui::TformPrincipal) {
    // 1. The controls.
    registrarImagensPrincipal();
    ui_->setupUi(this);
    setFixedSize(size());
    setAutoFillBackground(true);
    QPalette fundo = palette();
    fundo.setColor(QPalette::Window, QColor(0x1b, 0x15, 0x10));
    setPalette(fundo);
    setKeyPreview(true);
    setWindowIcon(QIcon(QStringLiteral(":/principal/quindral.svg")));
    setAsMainWindow();
    // What the tuner aims at: under the needle's flat/sharp words, in the
    // dial's free space.
    seletorModo_ = new SeletorModo(this);
    seletorModo_->setGeometry(kGeometriaSeletorModo);
    seletorModo_->definirAoEscolher([this](ModoAfinacao modo) { definirModo(modo); });

    // 2. Language, 3. double buffering.
    aplicarIdioma();
    ui_->panelDoubleBuffering->setDoubleBuffered(true);

    // 4. and 5. Capture and analysis, started on first show.
    gravador_ = std::make_unique<TRecorder>();
    fft_ = std::make_unique<TFFT>();
    captura_afinador::configurar(*gravador_, *fft_);
    retomada_ = std::make_unique<RetomadaCaptura>(
        *gravador_, RetomadaCaptura::Avisos{[this](int codigo) { mostrarErroAudio(codigo); },
                                            [this] {
                                                timer_.setEnabled(false);
                                                esconderLeitura();
                                            },
                                            [this] {
                                                timer_.setEnabled(true);
                                                platform::ui::dismissMessages(kMensagemEntradaPerdida);
                                                avisarEntradaPadrao();
                                            }});
    espectro_ = std::make_unique<EspectroTFFT>(*fft_, kTaxaAmostragem);
    platform::clock::Clock& relogio =
        dependencias_.relogio ? *dependencias_.relogio : platform::clock::systemClock();
    medidor_ = std::make_unique<MedidorAfinacao>(*espectro_, *this, relogio);
    auto assistenteAtivo = [this] { return assistente_ != nullptr && QApplication::activeWindow() == assistente_; };
    medidor_->definirAssistenteAtivo(assistenteAtivo);
    medidorPreciso_ = std::make_unique<MedidorPreciso>(*gravador_, kTaxaAmostragem, captura_afinador::kDegrauAmostra);
    medidorPreciso_->definirAssistenteAtivo(assistenteAtivo);
    medidorPreciso_->definirAoMedir([this] {
        mostrarLeituraPrecisa();
        mostrarLeiturasCordas(medidorPreciso_->leiturasCordas());
    });
    medidorPreciso_->definirAoEscolher([this](int escolha) { aoEscolherAutomatico(escolha); });
    // The precise reading takes every sample as soon as it is captured, so
    // that each tick reads the newest.
    gravador_->OnFresh = [this](TRecorder*, const int* valores, int quantidade) {
        medidorPreciso_->acrescentar(valores, quantidade);
    };
    // The needle reads the string's own frequency whenever the precise reading has one.
    medidor_->definirFrequenciaPrecisa([this]() -> std::optional<double> {
        const std::optional<LeituraPrecisa>& leitura = medidorPreciso_->leitura();
        if (!leitura) return std::nullopt;
        return leitura->hertz;
    });
    medidorDiapasao_ =
        std::make_unique<MedidorDiapasao>(*gravador_, kTaxaAmostragem, captura_afinador::kDegrauAmostra);
    timer_.setInterval(50);
    timer_.setOnTimer([this] { timerTimer(); });

    // 6. Slot tables and button pictures.
    imagensCorda_ = {ui_->imgCorda1, ui_->imgCorda2, ui_->imgCorda3,
                     ui_->imgCorda4, ui_->imgCorda5, ui_->imgCorda6};
    imagensFimCorda_ = {ui_->imgFimCorda1, ui_->imgFimCorda2, ui_->imgFimCorda3,
                        ui_->imgFimCorda4, ui_->imgFimCorda5, ui_->imgFimCorda6};
    imagensFimCordaSelecionada_ = {ui_->imgFimCordaSelecionada1, ui_->imgFimCordaSelecionada2,
                                   ui_->imgFimCordaSelecionada3, ui_->imgFimCordaSelecionada4,
                                   ui_->imgFimCordaSelecionada5, ui_->imgFimCordaSelecionada6};
    imagensTarracha_ = {ui_->imgMoverTarracha1, ui_->imgMoverTarracha2, ui_->imgMoverTarracha3,
                        ui_->imgMoverTarracha4, ui_->imgMoverTarracha5, ui_->imgMoverTarracha6};
    imagensBotao_ = {ui_->imgBtnFechar,     ui_->imgBtnFecharI,     ui_->imgBtnHelp,       ui_->imgBtnHelpI,
                     ui_->imgBtnMinimizar,  ui_->imgBtnMinimizarI,  ui_->imgBtnAssistente, ui_->imgBtnAssistenteI,
                     ui_->imgBtnAfinacoes,  ui_->imgBtnAfinacoesI};

    // 7. Normal pictures of the buttons.
    ui_->btnMinimizar->assignPicture(*ui_->imgBtnMinimizar);
    ui_->btnAjuda->assignPicture(*ui_->imgBtnHelp);
    ui_->btnSair->assignPicture(*ui_->imgBtnFechar);
    ui_->btnAssistente->assignPicture(*ui_->imgBtnAssistente);
    ui_->btnAfinacoes->assignPicture(*ui_->imgBtnAfinacoes);
    ligarControles();
    criarBotoesExtras();
    criarMarcasCordas();

    // 8. Reference tones on a nylon-string guitar.
    saidaMidi_ = std::make_unique<SaidaMIDI>(dependencias_.bibliotecaMidi);
    saidaMidi_->selecionarInstrumento(0, kProgramaMidi);

    // 9. Settings.
    configuracoes_ = std::make_unique<ConfiguracoesUsuario>();
    // The input chosen in the assistant, from the first capture on.
    platform::wavein::setPreferredInput(ConfiguracoesUsuario::obterEntrada());
    medidor_->definirTipoSistema(configuracoes_->obterTipoSistema());
    medidor_->definirDiapasao(configuracoes_->obterDiapasao());
    medidorPreciso_->definirDiapasao(configuracoes_->obterDiapasao());
    mostrarDiapasao();
    definirTomSustentado(configuracoes_->obterTomSustentado());

    // 10. The tunings, with the remembered one current; the window can show
    // only 4 to 6 strings, so another remembered tuning gives way to the
    // first it can show. Nothing usable: message, termination, no display.
    // The user's own tunings live beside their settings.
    gerenciadorAfinacoes_ =
        dependencias_.afinacoes ? dependencias_.afinacoes : &GerenciadorAfinacoes::instancia();
    if (!dependencias_.afinacoes)
        gerenciadorAfinacoes_->definirArquivoUsuario(
            GerenciadorAfinacoes::arquivoUsuarioEm(ConfiguracoesUsuario::caminhoArquivo().parent_path()));
    if (!carregarCatalogo()) return;

    // 11. The first display, in the remembered mode.
    carregarAfinacaoAtual();
    definirModo(configuracoes_->obterModo());
}

TformPrincipal::~TformPrincipal() {
    timer_.setEnabled(false);
    medidorDiapasao_.reset();
    gravador_->OnFresh = nullptr;
    medidorPreciso_.reset();
    medidor_.reset();
    espectro_.reset();
    fft_.reset();
    retomada_.reset();
    gravador_.reset();
    delete ui_;
}

bool TformPrincipal::carregarCatalogo() {
    const char* erro = nullptr;
    try {
        gerenciadorAfinacoes_->carregar();
        gerenciadorAfinacoes_->selecionarLembrada(configuracoes_->obterAfinacaoSelecionada(),
                                                  configuracoes_->obterIdentidadeAfinacao());
        if (!tornarAtualAfinacaoExibivel()) erro = "erroXML";  // nothing the window can show
    } catch (const EFOpenError&) {
        erro = "erroAbrirXML";
    } catch (const Exception&) {
        erro = "erroXML";
    }
    if (!erro) return true;
    mensagem("fmPrincipal", erro, "nomeAplicacao");
    platform::ui::requestTerminate();
    return false;
}

bool TformPrincipal::tornarAtualAfinacaoExibivel() {
    GerenciadorAfinacoes& catalogo = *gerenciadorAfinacoes_;
    if (catalogo.obterQuantidade() == 0) return false;
    if (exibivel(catalogo.obterAfinacaoAtual())) return true;
    for (std::int32_t i = 0; i < catalogo.obterQuantidade(); ++i) {
        if (exibivel(catalogo.obterAfinacao(i))) {
            catalogo.selecionarAfinacao(i);
            return true;
        }
    }
    return false;
}

void TformPrincipal::ligarControles() {
    for (PictureControl* c : imagensCorda_)
        connect(c, &PictureControl::clicked, this, [this](PictureControl* s) { imagemCordaClick(s); });
    for (PictureControl* c : imagensFimCorda_)
        connect(c, &PictureControl::clicked, this, [this](PictureControl* s) { imagemCordaClick(s); });
    // Each click of a fast double click advances one string.
    connect(ui_->btnProximaCorda, &PictureControl::clicked, this, [this](auto*) { btnProximaCordaClick(); });
    connect(ui_->btnProximaCorda, &PictureControl::doubleClicked, this, [this](auto*) { btnProximaCordaClick(); });

    const std::pair<PictureControl*, void (TformPrincipal::*)()> botoes[] = {
        {ui_->btnSair, &TformPrincipal::btnSairClick},
        {ui_->btnAjuda, &TformPrincipal::btnAjudaClick},
        {ui_->btnMinimizar, &TformPrincipal::btnMinimizarClick},
        {ui_->btnAssistente, &TformPrincipal::btnAssistenteClick},
        {ui_->btnAfinacoes, &TformPrincipal::btnAfinacoesClick},
    };
    for (const auto& [botao, acao] : botoes) {
        connect(botao, &PictureControl::mouseDown, this, [this](PictureControl* s, auto, auto) { botaoMouseDown(s); });
        connect(botao, &PictureControl::mouseUp, this, [this](PictureControl* s, auto, auto) { botaoMouseUp(s); });
        connect(botao, &PictureControl::clicked, this, [this, acao = acao](auto*) { (this->*acao)(); });
    }
    connect(ui_->imgLink, &PictureControl::clicked, this, [this](auto*) { imgLinkClick(); });

    platform::ui::enableWindowDrag(ui_->imagemBackground);
    platform::ui::enableWindowDrag(ui_->imgBraco);
    platform::ui::enableWindowDrag(ui_->imgTitulo);
}

void TformPrincipal::criarBotoesExtras() {
    auto criar = [this](const char* arquivo, QRect onde, bool visivel) {
        auto* c = new PictureControl(ui_->panelFundo);
        c->setPictureFile(QStringLiteral(":/principal/") + QString::fromLatin1(arquivo));
        c->setGeometry(onde);
        c->setVisible(visivel);
        return c;
    };
    // The holders lie outside the client area, as the form's own do.
    imagensExtras_ = {criar("imgBtnIdioma.svg", {0, 540, 25, 25}, false),
                      criar("imgBtnIdiomaI.svg", {30, 540, 25, 25}, false),
                      criar("imgBtnSustentar.svg", {60, 540, 25, 25}, false),
                      criar("imgBtnSustentarI.svg", {90, 540, 25, 25}, false)};
    btnIdioma_ = criar("imgBtnIdioma.svg", {664, 24, 25, 25}, true);
    btnSustentar_ = criar("imgBtnSustentar.svg", {374, 366, 25, 25}, true);
    for (PictureControl* c : {btnIdioma_, btnSustentar_}) c->setHandCursor(true);
    btnIdioma_->setHint(idiomas_.obterTexto("fmPrincipal", "hintBtnIdioma"));
    btnSustentar_->setHint(idiomas_.obterTexto("fmPrincipal", "hintBtnSustentar"));
    platform::ui::bindPictureButton(btnIdioma_, imagensExtras_[0], imagensExtras_[1]);
    connect(btnIdioma_, &PictureControl::clicked, this, [this](auto*) { btnIdiomaClick(); });
    // The switch shows the blue face while held down and while on.
    connect(btnSustentar_, &PictureControl::mouseDown, this,
            [this](auto*, auto, auto) { btnSustentar_->assignPicture(*imagensExtras_[3]); });
    connect(btnSustentar_, &PictureControl::mouseUp, this,
            [this](auto*, auto, auto) { btnSustentar_->assignPicture(*imagensExtras_[tomSustentado_ ? 3 : 2]); });
    connect(btnSustentar_, &PictureControl::clicked, this, [this](auto*) { btnSustentarClick(); });

    // Tab walks the buttons from the instrument to the window's corner.
    PictureControl* ordem[] = {ui_->btnProximaCorda, btnSustentar_,    ui_->btnAssistente, ui_->btnAfinacoes,
                               ui_->imgLink,         btnIdioma_,       ui_->btnAjuda,      ui_->btnMinimizar,
                               ui_->btnSair};
    for (PictureControl* c : ordem) c->setFocusable(true);
    for (std::size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);
}

void TformPrincipal::criarMarcasCordas() {
    for (std::size_t s = 0; s < marcasCorda_.size(); ++s) {
        auto* marca = new MarcaCorda(ui_->panelFundo);
        marca->move(kCentrosMarcas[s] - QPoint(MarcaCorda::kLargura / 2, MarcaCorda::kAltura / 2));
        marca->setVisible(false);
        marca->raise();  // over the neck and the lit key
        marcasCorda_[s] = marca;
    }
}

void TformPrincipal::definirJanelas(platform::ui::Form* assistente, platform::ui::Form* afinacoes) {
    assistente_ = assistente;
    afinacoes_ = afinacoes;
}

void TformPrincipal::aplicarIdioma() {
    auto texto = [this](const char* chave) { return idiomas_.obterTexto("fmPrincipal", chave); };
    platform::ui::setTitle(idiomas_.obterTexto("geral", "tituloAplicacao"));
    setCaption(idiomas_.obterTexto("geral", "nomeAplicacao"));

    ui_->lblTextoCorda->setCaption(texto("lblTextoCorda"));
    seletorModo_->definirTextos(
        {texto("lblModoCordas"), texto("lblModoAuto"), texto("lblModoCromatico"), texto("lblModoTodas")});
    seletorModo_->setToolTip(platform::ui::toDisplayText(texto("hintModo")));
    mostrarModo();
    ui_->lblTextoPonteiro->setCaption(texto("lblTextoPonteiro"));
    ui_->lblCordaAfinada->setCaption(texto("lblCordaAfinada"));
    ui_->btnMinimizar->setHint(texto("hintBtnMinimizar"));
    ui_->btnAjuda->setHint(texto("hintBtnAjuda"));
    ui_->btnSair->setHint(texto("hintBtnSair"));
    ui_->btnProximaCorda->setHint(texto("hintBtnProxima"));
    ui_->btnAssistente->setHint(texto("hintBtnAssistente"));
    ui_->btnAfinacoes->setHint(texto("hintBtnAfinacoes"));
    ui_->imgLink->setHint(texto("hintLinkZelmora"));
    ui_->imgCorda1->setHint(texto("hintImgCorda"));
    ui_->lblLeitura->setToolTip(platform::ui::toDisplayText(texto("hintLeitura")));
    ui_->lblDiapasao->setToolTip(platform::ui::toDisplayText(texto("hintDiapasao")));
    for (PictureControl* c : {ui_->imgCorda2, ui_->imgCorda3, ui_->imgCorda4, ui_->imgCorda5, ui_->imgCorda6})
        c->setToolTip(ui_->imgCorda1->toolTip());

    auto imagem = [this](PictureControl* controle, const char* chave) {
        controle->setPicture(idiomas_.obterImagem("fmPrincipal", chave));
    };
    imagem(ui_->imgTitulo, "imgTitulo");
    imagem(ui_->imgLink, "imgLink");
    imagem(ui_->imgFundoPonteiro, "imgFundoPonteiro");
    imagem(ui_->btnProximaCorda, "imgBtnProximaCorda");
    imagem(ui_->imgBtnAssistente, "imgBtnAssistente");
    imagem(ui_->imgBtnAssistenteI, "imgBtnAssistenteI");
    imagem(ui_->imgBtnAfinacoes, "imgBtnAfinacoes");
    imagem(ui_->imgBtnAfinacoesI, "imgBtnAfinacoesI");
}

void TformPrincipal::mensagem(const char* secao, const char* chave, const char* chaveTitulo) const {
    platform::ui::showMessage(idiomas_.obterTexto(secao, chave), idiomas_.obterTexto("geral", chaveTitulo));
}

// ---- Capture ---------------------------------------------------------------

void TformPrincipal::formShow() {
    if (mostrada_) return;  // back from being hidden: capture already runs
    mostrada_ = true;
    medidor_->calcularCorrecoes();
    iniciarCaptura();
}

void TformPrincipal::iniciarCaptura() {
    try {
        retomada_->iniciar();
        timer_.setEnabled(true);
        avisarEntradaPadrao();
    } catch (const EInOutError& e) {
        timer_.setEnabled(false);
        mostrarErroAudio(e.ErrorCode);
    }
}

void TformPrincipal::mostrarErroAudio(int codigo) {
    const char* chave = nullptr;
    switch (codigo) {
    case 2:
    case 32: chave = "erroIOSO"; break;
    case 4: chave = "erroIOOcupado"; break;
    case 6: chave = "erroIODriver"; break;
    case 7: chave = "erroIOMemoria"; break;
    default: return;
    }
    // Closed by itself once capture is back.
    platform::ui::showPassingMessage(idiomas_.obterTexto("fmPrincipal", chave),
                                    idiomas_.obterTexto("geral", "tituloAtencao"), kMensagemEntradaPerdida);
}

void TformPrincipal::avisarEntradaPadrao() {
    // Once a run: the chosen input stays chosen should it come back.
    if (!platform::wavein::takeInputFallback() || avisoEntradaPadrao_) return;
    avisoEntradaPadrao_ = true;
    mensagem("fmPrincipal", "avisoEntradaPadrao", "tituloAtencao");
}

void TformPrincipal::esconderLeitura() {
    // Without sound there is nothing to read: no verdict, no cents.
    ui_->lblLeitura->setCaption("");
    definirAfinadaVisivel(false);
    esconderMarcasCordas();
}

void TformPrincipal::timerTimer() {
    // The precise reading first: the needle reads it on the same tick. It is
    // not taken while the assistant is active, as nothing of the tick is.
    medidorPreciso_->atualizar();
    // Short deliveries only while a string sounds: the recorder passes on
    // only a change.
    gravador_->SetDeliveryPeriod(medidorPreciso_->periodoEntrega());
    medidor_->timerTimer();
}

void TformPrincipal::mostrarLeituraPrecisa() {
    const std::optional<LeituraPrecisa>& leitura = medidorPreciso_->leitura();
    std::string texto;
    QColor cor = kCorLeitura;
    if (leitura) {
        const TextoLeitura mostrado = textoLeitura(*leitura);
        texto = idiomas_.numero(mostrado.texto);
        const std::optional<int> nota = medidorPreciso_->notaCromatica();
        if (modo() == ModoAfinacao::cromatico && nota) texto = nota::nomeComOitava(*nota) + "  " + texto;
        if (mostrado.afinada) cor = kCorLeituraAfinada;
    }
    // The label repaints only when its text or colour changes.
    ui_->lblLeitura->setCaption(texto);
    ui_->lblLeitura->setFontColor(cor);
}

void TformPrincipal::mostrarLeiturasCordas(const std::vector<std::optional<LeituraPrecisa>>& leituras) {
    if (!marcasCorda_[0]) return;  // not made yet
    const Afinacao* afinacao = modo() == ModoAfinacao::todas ? afinacaoAtual() : nullptr;
    std::array<bool, 6> mostrada{};
    const int n = afinacao ? afinacao->obterNumeroCordas() : 0;
    for (int corda = 0; corda < n && corda < static_cast<int>(leituras.size()); ++corda) {
        const std::optional<LeituraPrecisa>& leitura = leituras[static_cast<std::size_t>(corda)];
        if (!leitura) continue;
        const int s = posicaoImagemCorda(corda);
        const MarcaCorda::Conteudo c = MarcaCorda::conteudo(leitura->cents);
        marcasCorda_[s]->mostrar(c.sentido, c.cents.empty() ? c.cents : idiomas_.numero(c.cents));
        mostrada[s] = true;
    }
    for (std::size_t s = 0; s < marcasCorda_.size(); ++s) marcasCorda_[s]->setVisible(mostrada[s]);
}

void TformPrincipal::esconderMarcasCordas() {
    for (MarcaCorda* marca : marcasCorda_)
        if (marca) marca->setVisible(false);
}

// ---- Modes -----------------------------------------------------------------

ModoAfinacao TformPrincipal::modo() const { return medidorPreciso_->modo(); }

void TformPrincipal::definirModo(ModoAfinacao modo) {
    if (!afinacaoAtual()) return;
    if (modo == this->modo()) return;
    const bool eraCromatico = this->modo() == ModoAfinacao::cromatico;
    if (eraCromatico) medidor_->usarCordas();
    // Out of strings-by-hand or chromatic the marked string goes first, so
    // that a string is marked exactly when one is aimed at.
    if (!eraCromatico && modo == ModoAfinacao::cromatico) desmarcarCorda();
    medidorPreciso_->definirModo(modo);
    esconderMarcasCordas();  // every mode starts without readings
    if (modo == ModoAfinacao::cromatico) {
        medidor_->definirAlvoLivre(std::nullopt);
        medidorPreciso_->definirAlvo(std::nullopt);
    } else if (eraCromatico) {
        selecionarCorda(cordaSelecionada());
    }
    mostrarModo();
}

void TformPrincipal::atualizarCordasAutomaticas() {
    std::vector<double> alvos;
    if (const Afinacao* afinacao = afinacaoAtual())
        for (int k = 0; k < afinacao->obterNumeroCordas(); ++k) alvos.push_back(*medidor_->alvo(k));
    esconderMarcasCordas();  // read from the old targets
    medidorPreciso_->definirCordas(std::move(alvos));
}

void TformPrincipal::aoEscolherAutomatico(int escolha) {
    if (modo() == ModoAfinacao::automatico) {
        // As if the string had been clicked, without its reference tone.
        if (escolha == cordaSelecionada()) return;
        desmarcarCorda();
        selecionarCorda(escolha);
    } else if (modo() == ModoAfinacao::cromatico) {
        const double alvo = medidorPreciso_->alvoNota(escolha);
        medidor_->definirAlvoLivre(alvo);
        medidorPreciso_->definirAlvo(alvo);
        mostrarAlvo();
    }
}

void TformPrincipal::mostrarModo() {
    if (!medidorPreciso_) return;  // the first texts come before the measuring loop
    auto texto = [this](const char* chave) { return idiomas_.obterTexto("fmPrincipal", chave); };
    seletorModo_->definirModo(modo());
    const char* instrucao = modo() == ModoAfinacao::automatico  ? "lblTextoCordaAuto"
                            : modo() == ModoAfinacao::cromatico ? "lblTextoCordaCromatico"
                            : modo() == ModoAfinacao::todas     ? "lblTextoCordaTodas"
                                                                : "lblTextoCorda";
    ui_->lblTextoCorda->setCaption(texto(instrucao));
    mostrarAlvo();
}

void TformPrincipal::mostrarAlvo() {
    auto texto = [this](const char* chave) { return idiomas_.obterTexto("fmPrincipal", chave); };
    if (modo() == ModoAfinacao::cromatico) {
        const std::optional<int> nota = medidorPreciso_->notaCromatica();
        ui_->lblCordaSelecionada->setCaption(texto("lblNotaOuvida") + " " + (nota ? nota::nomeComOitava(*nota) : "-"));
    } else if (const Afinacao* afinacao = afinacaoAtual()) {
        ui_->lblCordaSelecionada->setCaption(texto("lblCordaSelecionada") + " " +
                                             afinacao->obterNomeCorda(cordaSelecionada()));
    }
}

// ---- Strings ---------------------------------------------------------------

const Afinacao* TformPrincipal::afinacaoAtual() const { return medidor_->afinacao(); }
int TformPrincipal::cordaSelecionada() const { return medidor_->cordaSelecionada(); }
int TformPrincipal::tipoSistema() const { return medidor_->tipoSistema(); }
Diapasao TformPrincipal::diapasao() const { return medidor_->diapasao(); }

void TformPrincipal::definirDiapasao(Diapasao diapasao) {
    if (diapasao == medidor_->diapasao()) return;
    medidor_->definirDiapasao(diapasao);
    medidorPreciso_->definirDiapasao(diapasao);
    atualizarCordasAutomaticas();
    if (modo() == ModoAfinacao::cromatico) {
        // The note heard stays; its target follows the new pitch.
        if (const std::optional<int> nota = medidorPreciso_->notaCromatica()) aoEscolherAutomatico(*nota);
    } else if (afinacaoAtual()) {
        medidorPreciso_->definirAlvo(medidor_->alvo(cordaSelecionada()));
    }
    // A held note follows the new pitch at once.
    if (notaSustentada_ >= 0) saidaMidi_->desviarAfinacao(kCanalSustentado, desvioReferencia(cordaSelecionada()));
    mostrarDiapasao();
}

void TformPrincipal::mostrarDiapasao() {
    // Shown only away from 440, so nobody tunes to a forgotten pitch.
    const Diapasao d = medidor_->diapasao();
    ui_->lblDiapasao->setCaption(d.padrao() ? std::string()
                                             : preencherTexto(idiomas_.obterTexto("fmPrincipal", "lblDiapasao"),
                                                              {{"hz", idiomas_.numero(d.texto())}}));
}

int TformPrincipal::posicaoImagemCorda(int corda) const {
    const Afinacao* afinacao = afinacaoAtual();
    return afinacao && afinacao->obterNumeroCordas() == 4 ? corda + 1 : corda;
}

void TformPrincipal::carregarAfinacaoAtual() {
    if (!gerenciadorAfinacoes_ || gerenciadorAfinacoes_->obterQuantidade() == 0) return;
    const Afinacao& afinacao = gerenciadorAfinacoes_->obterAfinacaoAtual();
    if (!exibivel(afinacao)) return;
    pararTomSustentado();
    desmarcarCorda();
    esconderMarcasCordas();  // the old tuning's strings sit elsewhere
    medidor_->definirAfinacao(&afinacao);

    const int n = afinacao.obterNumeroCordas();
    const int primeiro = n == 4 ? 1 : 0;
    for (int s = 0; s < 6; ++s) {
        const bool mostrar = s >= primeiro && s < primeiro + n;
        imagensCorda_[s]->setVisible(mostrar);
        imagensFimCorda_[s]->setVisible(mostrar);
        if (mostrar) {
            imagensCorda_[s]->setTag(s - primeiro);
            imagensFimCorda_[s]->setTag(s - primeiro);
        }
    }
    ui_->imgBraco->assignPicture(n == 4 ? *ui_->imgBraco4Cordas : *ui_->imgBraco6Cordas);

    selecionarCorda(0);
    atualizarCordasAutomaticas();

    platform::ui::Label* rotulos[] = {ui_->lblNomeInstrumento, ui_->lblTipoAfinacao};
    ui_->lblNomeInstrumento->setCaption(afinacao.obterInstrumento());
    ui_->lblTipoAfinacao->setCaption(afinacao.obterTipoAfinacao());
    for (platform::ui::Label* rotulo : rotulos) {
        rotulo->setLeft(kEsquerdaRotulos);
        ajustarTextoRotulo(*rotulo, kLarguraRotulo);
    }
}

void TformPrincipal::selecionarCorda(int corda) {
    const Afinacao* afinacao = afinacaoAtual();
    if (!afinacao) return;
    medidor_->definirCordaSelecionada(corda);
    if (modo() == ModoAfinacao::cromatico) return;  // the note heard is the target, no string
    medidorPreciso_->definirAlvo(medidor_->alvo(corda));
    mostrarAlvo();
    const int s = posicaoImagemCorda(corda);
    imagensCorda_[s]->assignPicture(*ui_->imagemCordaSelecionada);
    imagensFimCorda_[s]->assignPicture(*imagensFimCordaSelecionada_[s]);
    imagensTarracha_[s]->setVisible(true);
}

void TformPrincipal::desmarcarCorda() {
    if (!afinacaoAtual() || modo() == ModoAfinacao::cromatico) return;
    const int s = posicaoImagemCorda(cordaSelecionada());
    imagensCorda_[s]->assignPicture(*ui_->imagemNula);
    imagensFimCorda_[s]->assignPicture(*ui_->imagemNula);
    imagensTarracha_[s]->setVisible(false);
}

void TformPrincipal::imagemCordaClick(PictureControl* sender) {
    const Afinacao* afinacao = afinacaoAtual();
    if (!afinacao || !sender) return;
    const int corda = sender->tag();
    const auto nota = static_cast<uint8_t>(afinacao->obterNotaMIDI(corda));
    desmarcarCorda();
    if (tomSustentado_) {
        // The same string again ends its note; another one takes over from
        // it without a cut.
        const bool mesma = notaSustentada_ >= 0 && corda == cordaSelecionada();
        pararTomSustentado();
        if (!mesma) {
            if (!instrumentoSustentado_) {
                saidaMidi_->selecionarInstrumento(kCanalSustentado, kProgramaSustentado);
                instrumentoSustentado_ = true;
            }
            saidaMidi_->desviarAfinacao(kCanalSustentado, desvioReferencia(corda));
            saidaMidi_->enviarMensagem(0x90 + kCanalSustentado, nota, 0x7F);
            notaSustentada_ = nota;
        }
        selecionarCorda(corda);
        return;
    }
    saidaMidi_->silenciar();
    // The reference sounds where the needle aims: bent to the concert pitch
    // and the string's own offset.
    saidaMidi_->desviarAfinacao(0, desvioReferencia(corda));
    saidaMidi_->enviarMensagem(0x90, nota, 0x7F);
    selecionarCorda(corda);  // in chromatic mode the note heard stays the target
}

double TformPrincipal::desvioReferencia(int corda) const {
    return medidor_->centsDaNota(corda).value_or(diapasao().centsDe440());
}

void TformPrincipal::pararTomSustentado() {
    if (notaSustentada_ < 0) return;
    // A note-off lets the organ's own release end it: no click.
    saidaMidi_->enviarMensagem(0x80 + kCanalSustentado, static_cast<uint8_t>(notaSustentada_), 0);
    notaSustentada_ = -1;
}

void TformPrincipal::definirTomSustentado(bool sustentado) {
    tomSustentado_ = sustentado;
    if (!sustentado) pararTomSustentado();
    if (btnSustentar_) btnSustentar_->assignPicture(*imagensExtras_[sustentado ? 3 : 2]);
}

void TformPrincipal::btnSustentarClick() {
    definirTomSustentado(!tomSustentado_);
    gravarConfiguracoes();
}

void TformPrincipal::btnProximaCordaClick() {
    const Afinacao* afinacao = afinacaoAtual();
    if (!afinacao) return;
    const int i = (cordaSelecionada() + 1) % afinacao->obterNumeroCordas();
    imagemCordaClick(imagensCorda_[posicaoImagemCorda(i)]);
}

void TformPrincipal::formKeyDown(int& key, Qt::KeyboardModifiers) {
    namespace k = platform::ui::keys;
    switch (key) {
    case k::kSpace:
        if (afinacaoAtual()) imagemCordaClick(imagensCorda_[posicaoImagemCorda(cordaSelecionada())]);
        break;
    case k::kLeft:
        if (const Afinacao* afinacao = afinacaoAtual()) {
            const int atual = cordaSelecionada();
            const int i = atual > 0 ? atual - 1 : afinacao->obterNumeroCordas() - 1;
            imagemCordaClick(imagensCorda_[posicaoImagemCorda(i)]);
        }
        break;
    case k::kRight: btnProximaCordaClick(); break;
    case k::kF1: btnAjudaClick(); break;
    case k::kF2: btnAssistenteClick(); break;
    case k::kF3: btnAfinacoesClick(); break;
    case 'M': definirModo(modo_afinacao::seguinte(modo())); break;
    case k::kF4: btnIdiomaClick(); break;
    default: return;
    }
    key = 0;
}

// ---- Tool buttons ----------------------------------------------------------

void TformPrincipal::botaoMouseDown(PictureControl* botao) {
    botao->assignPicture(*imagensBotao_.at(botao->tag() + 1));
}

void TformPrincipal::botaoMouseUp(PictureControl* botao) { botao->assignPicture(*imagensBotao_.at(botao->tag())); }

void TformPrincipal::btnSairClick() { closeForm(); }

void TformPrincipal::btnMinimizarClick() { platform::ui::minimize(); }

void TformPrincipal::btnAjudaClick() {
    try {
        const std::string caminho =
            platform::files::executableDirectory() + idiomas_.obterTexto("parametros", "caminhoAjuda");
        if (platform::files::fileExists(caminho))
            abrirNoNavegador(caminho);
        else
            mensagem("fmPrincipal", "erroAbrirAjuda", "tituloAtencao");
    } catch (const std::exception&) {
        mensagem("geral", "erroAbrirNavegador", "nomeAplicacao");
    }
}

void TformPrincipal::imgLinkClick() {
    try {
        abrirNoNavegador(idiomas_.obterTexto("parametros", "urlZelmora"));
    } catch (const std::exception&) {
        mensagem("geral", "erroAbrirNavegador", "nomeAplicacao");
    }
}

void TformPrincipal::btnAssistenteClick() {
    timer_.setEnabled(false);
    // The assistant opens the input device with a recorder of its own.
    retomada_->parar();
    // Nothing is measured while it is open: no verdict or reading stays up.
    medidor_->esquecerVeredito();
    esconderMarcasCordas();
    medidorPreciso_->definirAlvo(std::nullopt);
    medidorPreciso_->definirAlvo(medidor_->alvo(cordaSelecionada()));
    if (assistente_) assistente_->showModal();
    iniciarCaptura();
}

void TformPrincipal::btnAfinacoesClick() {
    // The chooser itself makes its tuning current and calls carregarAfinacaoAtual.
    if (afinacoes_) afinacoes_->showModal();
}

void TformPrincipal::formClose() {
    pararTomSustentado();
    gravarConfiguracoes();
}

void TformPrincipal::gravarConfiguracoes() {
    // Without a loaded catalogue the remembered index is kept, not reset to 0.
    const std::int32_t indice = afinacaoAtual() ? gerenciadorAfinacoes_->obterIndiceAtual()
                                                : configuracoes_->obterAfinacaoSelecionada();
    // A user's tuning is remembered by what names it too: its index moves
    // when others are removed, or when a new version ships more tunings.
    if (afinacaoAtual())
        configuracoes_->definirIdentidadeAfinacao(
            gerenciadorAfinacoes_->doUsuario(indice) ? gerenciadorAfinacoes_->identidade(indice) : std::string());
    configuracoes_->definirTomSustentado(tomSustentado_);
    configuracoes_->gravar(indice, tipoSistema(), idiomaDoProximoInicio(), diapasao(), modo());
}

std::string TformPrincipal::idiomaDoProximoInicio() const {
    if (!idiomaEscolhido_.empty()) return idiomaEscolhido_;
    const Idioma* idioma = idiomas_.obterIdiomaAtual();
    return idioma ? idioma->obterNomeIdioma() : std::string();
}

void TformPrincipal::btnIdiomaClick() {
    const int i = idiomas_.escolherIdioma();
    if (i < 0) return;
    // Every window, the tunings' names among them, was built in the current
    // language: the choice takes effect at the next start, and says so in
    // the language chosen.
    const std::string nome = idiomas_.obterTextoDoIdioma(i, "EspecificacaoIdioma", "nomeIdioma");
    if (nome.empty() || nome == idiomaDoProximoInicio()) return;
    idiomaEscolhido_ = nome;
    gravarConfiguracoes();
    if (i == idiomas_.obterIndiceAtual()) return;  // back to the one in use: nothing to wait for
    auto texto = [&](const char* secao, const char* chave) {
        const std::string t = idiomas_.obterTextoDoIdioma(i, secao, chave);
        return t.empty() ? idiomas_.obterTexto(secao, chave) : t;
    };
    platform::ui::showMessage(preencherTexto(texto("geral", "msgIdiomaProximoInicio"), {{"idioma", nome}}),
                              texto("geral", "nomeAplicacao"));
}

// ---- Needle panel ----------------------------------------------------------

double TformPrincipal::anguloPonteiro() const { return ui_->imgPonteiro->angle(); }
void TformPrincipal::definirAnguloPonteiro(double graus) { ui_->imgPonteiro->setAngle(graus); }
void TformPrincipal::definirOkAmarelo(bool amarelo) {
    ui_->lblOk->setFontColor(amarelo ? QColor(255, 255, 0) : QColor(255, 255, 255));
}
void TformPrincipal::definirAfinadaVisivel(bool visivel) { ui_->lblCordaAfinada->setVisible(visivel); }
void TformPrincipal::desligarDoubleBuffering() { ui_->panelDoubleBuffering->setDoubleBuffered(false); }

PictureControl* TformPrincipal::btnSair() const { return ui_->btnSair; }
