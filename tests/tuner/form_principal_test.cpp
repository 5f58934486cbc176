// The main window driven as a user would: clicks, keys, the tool buttons,
// capture on the stepped device and the measuring loop on a manual clock.

#include <gmock/gmock.h>

#include <chrono>

#include "tests/tuner/fixture.h"
#include "tuner/seletor_modo.h"
#include "tunings/nota.h"

#include "audio/recorder.h"
#include "audio/retomada_captura.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/picture_control.h"
#include "platform/ui/rotate_image.h"
#include "tunings/afinacao.h"
#include "tuner/core/estimador_frequencia.h"
#include "tuner/core/medidor_afinacao.h"
#include "ui_TformPrincipal.h"

namespace {

using namespace teste_principal;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using platform::ui::PictureControl;

bool mesmaImagem(const PictureControl& a, const PictureControl& b) {
    return a.hasPicture() && b.hasPicture() && a.pixmap().toImage() == b.pixmap().toImage();
}

const std::string kAtencao = "Attention | ";

TEST_F(Principal, ConstruidaComTextosInstrumentoMidiECordaZeroMarcada) {
    TformPrincipal& p = criar();
    auto& ui = p.controles();
    EXPECT_EQ(p.size(), QSize(802, 532));
    EXPECT_TRUE(p.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(p.caption(), idiomas->obterTexto("geral", "nomeAplicacao"));
    EXPECT_EQ(platform::ui::title(), idiomas->obterTexto("geral", "tituloAplicacao"));
    EXPECT_EQ(ui.lblCordaAfinada->caption(), "String in tune!");
    // The string hint is copied to all six strings.
    EXPECT_EQ(p.imagemCorda(5)->toolTip().toStdString(), idiomas->obterTexto("fmPrincipal", "hintImgCorda"));
    EXPECT_FALSE(ui.lblCordaAfinada->isVisibleTo(&p));
    EXPECT_TRUE(ui.panelDoubleBuffering->doubleBuffered());
    EXPECT_FALSE(p.timer().enabled());
    EXPECT_EQ(p.timer().interval(), 50);
    EXPECT_TRUE(mesmaImagem(*ui.btnAssistente, *ui.imgBtnAssistente));
    EXPECT_TRUE(mesmaImagem(*ui.btnSair, *ui.imgBtnFechar));
    // Bank 0, then program 24 on channel 0, after the library's own default.
    EXPECT_THAT(midi.novo(), HasSubstr("put b0 00 00 time 0 spare 0\nput c0 18 00 time 0 spare 0\n"));
    EXPECT_EQ(p.cordaSelecionada(), 0);
    EXPECT_EQ(tarrachaVisivel(), 0);
    EXPECT_EQ(ui.lblCordaSelecionada->caption(), "Selected: E");
    EXPECT_EQ(ui.lblNomeInstrumento->caption(), "Guitar");
    EXPECT_TRUE(mensagens.empty());
}

TEST_F(Principal, CliqueNaCorda2SoaEMarca) {
    TformPrincipal& p = mostrar();
    midi.novo();
    clicar(p.imagemCorda(2));
    EXPECT_EQ(midi.novo(), "reset\nput 90 32 7f time 0 spare 0\n");  // note 50
    EXPECT_EQ(p.cordaSelecionada(), 2);
    EXPECT_EQ(tarrachaVisivel(), 2);
    EXPECT_TRUE(mesmaImagem(*p.imagemCorda(2), *p.controles().imagemCordaSelecionada));
    EXPECT_TRUE(mesmaImagem(*p.imagemFimCorda(2), *p.controles().imgFimCordaSelecionada3));
    EXPECT_FALSE(p.imagemCorda(0)->hasPicture());
    EXPECT_EQ(p.controles().lblCordaSelecionada->caption(), "Selected: D");
    EXPECT_EQ(p.medidor().cordaSelecionada(), 2);
    // The string end is a string too.
    clicar(p.imagemFimCorda(4));
    EXPECT_EQ(midi.novo(), "reset\nput 90 3b 7f time 0 spare 0\n");
    EXPECT_EQ(tarrachaVisivel(), 4);
}

// Each key in turn from string 0 of the six-string tuning: the note sent
// (-1: none) and the string selected afterwards.
TEST_F(Principal, TecladoSoaEAvancaComRepeticao) {
    TformPrincipal& p = mostrar();
    midi.novo();
    struct Caso {
        Qt::Key tecla;
        bool repeticao;
        int nota;
        int corda;
    };
    const Caso casos[] = {
        {Qt::Key_Right, false, 45, 1}, {Qt::Key_Right, true, 50, 2}, {Qt::Key_Right, true, 55, 3},
        {Qt::Key_Space, false, 55, 3}, {Qt::Key_Left, false, 50, 2}, {Qt::Key_Left, true, 45, 1},
        {Qt::Key_Left, true, 40, 0},   {Qt::Key_Left, false, 64, 5}, {Qt::Key_Right, false, 40, 0},
        {Qt::Key_A, false, -1, 0},     {Qt::Key_Up, false, -1, 0},
    };
    for (const Caso& c : casos) {
        tecla(c.tecla, c.repeticao);
        char esperado[64] = "";
        if (c.nota >= 0) std::snprintf(esperado, sizeof esperado, "reset\nput 90 %02x 7f time 0 spare 0\n", c.nota);
        EXPECT_EQ(midi.novo(), esperado) << "key " << c.tecla;
        EXPECT_EQ(p.cordaSelecionada(), c.corda) << "key " << c.tecla;
        EXPECT_EQ(tarrachaVisivel(), c.corda);
    }
    // The next-string button answers both presses of a double click.
    botao(p.controles().btnProximaCorda, QEvent::MouseButtonPress);
    botao(p.controles().btnProximaCorda, QEvent::MouseButtonRelease);
    botao(p.controles().btnProximaCorda, QEvent::MouseButtonDblClick);
    botao(p.controles().btnProximaCorda, QEvent::MouseButtonRelease);
    EXPECT_EQ(p.cordaSelecionada(), 2);
}

TEST_F(Principal, TeclasDeFuncaoAjudaAssistenteEscolha) {
    TformPrincipal& p = mostrar();
    EXPECT_EQ(microfone.openCount(), 1);
    tecla(Qt::Key_F1);  // no help page in the folder
    EXPECT_THAT(mensagens, ElementsAre(kAtencao + idiomas->obterTexto("fmPrincipal", "erroAbrirAjuda")));

    // Under the assistant the device is free and the timer off; afterwards
    // capture starts again.
    bool livre = false, timerDesligado = false;
    assistente.aoMostrar = [&] {
        livre = !microfone.isOpen();
        timerDesligado = !p.timer().enabled();
    };
    tecla(Qt::Key_F2);
    EXPECT_EQ(assistente.vezes, 1);
    EXPECT_TRUE(livre);
    EXPECT_TRUE(timerDesligado);
    EXPECT_TRUE(microfone.isStarted());
    EXPECT_EQ(microfone.openCount(), 2);
    EXPECT_TRUE(p.timer().enabled());

    // Capture and the timer keep running under the chooser.
    bool capturando = false;
    escolha.aoMostrar = [&] { capturando = microfone.isStarted() && p.timer().enabled(); };
    tecla(Qt::Key_F3);
    EXPECT_EQ(escolha.vezes, 1);
    EXPECT_TRUE(capturando);
    EXPECT_EQ(mensagens.size(), 1u);
}

TEST_F(Principal, AjudaExistenteAbreNoNavegadorOuRelataFalha) {
    TformPrincipal& p = criar();
    // English names its help page; whether it is there decides the message.
    const std::string pagina = idiomas->obterTexto("parametros", "caminhoAjuda");
    ASSERT_FALSE(pagina.empty());
    fs::create_directories((pasta / pagina).parent_path());
    escrever(pagina, "<html></html>");
    const std::string caminho = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);  // no browser program can start
    p.btnAjudaClick();
    p.imgLinkClick();
    setenv("PATH", caminho.c_str(), 1);
    const std::string falha = idiomas->obterTexto("geral", "nomeAplicacao") + " | " +
                              idiomas->obterTexto("geral", "erroAbrirNavegador");
    EXPECT_THAT(mensagens, ElementsAre(falha, falha));
}

struct Exibicao {
    int indice;
    int cordas;
    std::vector<int> slotsVisiveis;
    bool braco4;
};

class PrincipalExibicao : public Principal, public ::testing::WithParamInterface<Exibicao> {};

TEST_P(PrincipalExibicao, SlotsTagsBracoEPrimeiraCorda) {
    const Exibicao& e = GetParam();
    escrever("quindral.ini", "[geral]\r\nafinacaoSelecionada=" + std::to_string(e.indice) + "\r\n");
    TformPrincipal& p = mostrar();
    ASSERT_EQ(p.afinacaoAtual()->obterNumeroCordas(), e.cordas);
    std::vector<int> visiveis;
    for (int s = 0; s < 6; ++s) {
        const bool v = p.imagemCorda(s)->isVisibleTo(&p);
        EXPECT_EQ(v, p.imagemFimCorda(s)->isVisibleTo(&p)) << "slot " << s;
        if (v) {
            visiveis.push_back(s);
            EXPECT_EQ(p.imagemCorda(s)->tag(), static_cast<int>(visiveis.size()) - 1);
            EXPECT_EQ(p.imagemFimCorda(s)->tag(), p.imagemCorda(s)->tag());
        }
    }
    EXPECT_EQ(visiveis, e.slotsVisiveis);
    EXPECT_TRUE(mesmaImagem(*p.controles().imgBraco,
                            e.braco4 ? *p.controles().imgBraco4Cordas : *p.controles().imgBraco6Cordas));
    // The second image from the left sounds and marks the string it stands for.
    midi.novo();
    clicar(p.imagemCorda(1));
    const int corda = e.cordas == 4 ? 0 : 1;
    EXPECT_EQ(p.cordaSelecionada(), corda);
    char esperado[64];
    std::snprintf(esperado, sizeof esperado, "reset\nput 90 %02x 7f time 0 spare 0\n",
                  p.afinacaoAtual()->obterNotaMIDI(corda));
    EXPECT_EQ(midi.novo(), esperado);
    EXPECT_EQ(tarrachaVisivel(), 1);
    // Space replays the same string; the last string's slot.
    tecla(Qt::Key_Space);
    EXPECT_EQ(p.cordaSelecionada(), corda);
    EXPECT_EQ(p.posicaoImagemCorda(e.cordas - 1), e.slotsVisiveis.back());
}

INSTANTIATE_TEST_SUITE_P(Cordas, PrincipalExibicao,
                         ::testing::Values(Exibicao{kBaixo4, 4, {1, 2, 3, 4}, true},
                                           Exibicao{kBaixo5, 5, {0, 1, 2, 3, 4}, false},
                                           Exibicao{kViolao6, 6, {0, 1, 2, 3, 4, 5}, false}),
                         [](const auto& info) { return std::to_string(info.param.cordas) + "Cordas"; });

TEST_F(Principal, OutraAfinacaoLimpaAMarcaAntiga) {
    TformPrincipal& p = mostrar();
    clicar(p.imagemCorda(3));
    ASSERT_EQ(tarrachaVisivel(), 3);
    catalogo->selecionarAfinacao(kBaixo4);
    midi.novo();
    p.carregarAfinacaoAtual();
    EXPECT_EQ(midi.novo(), "");  // loading sounds nothing
    EXPECT_EQ(p.cordaSelecionada(), 0);
    EXPECT_EQ(tarrachaVisivel(), 1);
    EXPECT_FALSE(p.imagemCorda(3)->hasPicture());
    EXPECT_FALSE(p.imagemFimCorda(3)->hasPicture());
    EXPECT_EQ(p.controles().lblNomeInstrumento->caption(), "Bass");
}

// A long name is shortened into 130 pixels, and loading it again does not
// move the label further each time.
TEST_F(Principal, NomeLongoCabeEm130PixelsSemDeslizar) {
    TformPrincipal& p = criar();
    auto* rotulo = p.controles().lblNomeInstrumento;
    catalogo->selecionarAfinacao(kNomeLongo);
    p.carregarAfinacaoAtual();
    const QRect primeira = rotulo->geometry();
    EXPECT_THAT(rotulo->caption(), ::testing::EndsWith("..."));
    EXPECT_LE(rotulo->width(), 130);
    EXPECT_GE(rotulo->x(), 267);
    catalogo->selecionarAfinacao(kViolao6);
    p.carregarAfinacaoAtual();
    EXPECT_EQ(rotulo->x(), 267);
    EXPECT_EQ(rotulo->width(), 130);
    catalogo->selecionarAfinacao(kNomeLongo);
    p.carregarAfinacaoAtual();
    EXPECT_EQ(rotulo->geometry(), primeira);
}

TEST_F(Principal, TresCordasCaiNaPrimeiraExibivel) {
    escrever("quindral.ini", "[geral]\r\nafinacaoSelecionada=3\r\n");
    TformPrincipal& p = criar();
    EXPECT_TRUE(mensagens.empty());
    EXPECT_EQ(catalogo->obterIndiceAtual(), kViolao6);
    EXPECT_EQ(p.afinacaoAtual()->obterNumeroCordas(), 6);

    // The fallback belongs to construction only: displaying a tuning the
    // window cannot show leaves both the catalogue and the display alone.
    catalogo->selecionarAfinacao(kBaixo4);
    p.carregarAfinacaoAtual();
    catalogo->selecionarAfinacao(kTresCordas);
    p.carregarAfinacaoAtual();
    EXPECT_EQ(catalogo->obterIndiceAtual(), kTresCordas);
    EXPECT_EQ(p.afinacaoAtual(), &catalogo->obterAfinacao(kBaixo4));
}

// Tunings files the window cannot use: the message, the terminate request,
// no tuning displayed; the remembered tuning is not lost on close.
struct ArquivoRuim {
    const char* nome;
    const char* conteudo;  // null: no file
    const char* chave;
};

class PrincipalArquivoRuim : public Principal, public ::testing::WithParamInterface<ArquivoRuim> {};

TEST_P(PrincipalArquivoRuim, MensagemETermino) {
    const ArquivoRuim& c = GetParam();
    const fs::path arquivo = pasta / "outro.xml";
    if (c.conteudo) escrever("outro.xml", c.conteudo);
    escrever("quindral.ini", "[geral]\r\nidioma=English\r\nafinacaoSelecionada=2\r\ntipoSistema=1\r\n");
    TformPrincipal& p = criar(arquivo);
    EXPECT_THAT(mensagens, ElementsAre(idiomas->obterTexto("geral", "nomeAplicacao") + " | " +
                                       idiomas->obterTexto("fmPrincipal", c.chave)));
    EXPECT_TRUE(platform::ui::terminateRequested());
    EXPECT_FALSE(p.afinacoesCarregadas());
    // Nothing to sound, nothing to crash on.
    tecla(Qt::Key_Space);
    tecla(Qt::Key_Right);
    p.timerTimer();
    p.closeForm();
    EXPECT_EQ(ler("quindral.ini"), "[geral]\r\nidioma=English\r\nafinacaoSelecionada=2\r\ntipoSistema=1\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Arquivos, PrincipalArquivoRuim,
    ::testing::Values(ArquivoRuim{"Ausente", nullptr, "erroAbrirXML"},
                      ArquivoRuim{"SemAfinacoes", "<afinacoes></afinacoes>", "erroXML"},
                      ArquivoRuim{"NumeroInvalido",
                                  "<afinacoes><Afinacao><numeroCordas>x</numeroCordas></Afinacao></afinacoes>",
                                  "erroXML"},
                      ArquivoRuim{"SoTresCordas",
                                  "<afinacoes><Afinacao><numeroCordas>3</numeroCordas>"
                                  "<frequenciasMIDI><n>64</n><n>64</n><n>69</n></frequenciasMIDI></Afinacao></afinacoes>",
                                  "erroXML"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Principal, FecharGuardaAfinacaoEscolhida) {
    escrever("quindral.ini", "[geral]\r\nidioma=Portugues\r\nafinacaoSelecionada=0\r\ntipoSistema=2\r\n");
    TformPrincipal& p = mostrar();
    EXPECT_EQ(p.tipoSistema(), 2);
    EXPECT_EQ(p.medidor().tipoSistema(), 2);
    catalogo->selecionarAfinacao(kBaixo5);
    p.carregarAfinacaoAtual();
    clicar(p.btnSair());
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(platform::ui::terminateRequested());
    EXPECT_EQ(ler("quindral.ini"), "[geral]\r\nidioma=English\r\nafinacaoSelecionada=2\r\ntipoSistema=2\r\n");
}

// Pressed picture while held; released outside: normal picture, no action.
TEST_F(Principal, BotaoSoltoForaRestauraENaoAge) {
    TformPrincipal& p = mostrar();
    auto& ui = p.controles();
    struct Botao {
        PictureControl* botao;
        PictureControl* normal;
        PictureControl* pressionado;
    };
    const Botao botoes[] = {{ui.btnSair, ui.imgBtnFechar, ui.imgBtnFecharI},
                            {ui.btnAjuda, ui.imgBtnHelp, ui.imgBtnHelpI},
                            {ui.btnMinimizar, ui.imgBtnMinimizar, ui.imgBtnMinimizarI},
                            {ui.btnAssistente, ui.imgBtnAssistente, ui.imgBtnAssistenteI},
                            {ui.btnAfinacoes, ui.imgBtnAfinacoes, ui.imgBtnAfinacoesI}};
    for (const Botao& b : botoes) {
        botao(b.botao, QEvent::MouseButtonPress);
        EXPECT_TRUE(mesmaImagem(*b.botao, *b.pressionado)) << b.botao->objectName().toStdString();
        botao(b.botao, QEvent::MouseButtonRelease, QPoint(-20, -20));
        EXPECT_TRUE(mesmaImagem(*b.botao, *b.normal)) << b.botao->objectName().toStdString();
    }
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(p.isMinimized());
    EXPECT_TRUE(mensagens.empty());
    EXPECT_EQ(assistente.vezes + escolha.vezes, 0);
    EXPECT_FALSE(platform::ui::terminateRequested());
    // Released inside, the action runs.
    clicar(ui.btnAjuda);
    EXPECT_EQ(mensagens.size(), 1u);
    clicar(ui.btnAfinacoes);
    EXPECT_EQ(escolha.vezes, 1);
}

TEST_F(Principal, AparelhoOcupadoUmaMensagemECordasAindaSoam) {
    microfone.failOpenWith(4);
    TformPrincipal& p = mostrar();
    EXPECT_THAT(mensagens, ElementsAre(kAtencao + idiomas->obterTexto("fmPrincipal", "erroIOOcupado")));
    EXPECT_FALSE(p.timer().enabled());
    midi.novo();
    clicar(p.imagemCorda(1));
    EXPECT_EQ(midi.novo(), "reset\nput 90 2d 7f time 0 spare 0\n");
    // Still busy after the assistant: the message again, the timer stays off.
    tecla(Qt::Key_F2);
    EXPECT_EQ(mensagens.size(), 2u);
    EXPECT_FALSE(p.timer().enabled());
    // Free again: the next assistant round starts capture.
    microfone.failOpenWith(0);
    tecla(Qt::Key_F2);
    EXPECT_EQ(mensagens.size(), 2u);
    EXPECT_TRUE(p.timer().enabled());
    EXPECT_TRUE(microfone.isStarted());
}

TEST_F(Principal, CodigosDeErroDeEntrada) {
    TformPrincipal& p = criar();
    const std::pair<int, const char*> casos[] = {{2, "erroIOSO"},      {4, "erroIOOcupado"}, {6, "erroIODriver"},
                                                 {7, "erroIOMemoria"}, {32, "erroIOSO"},     {1, nullptr},
                                                 {5, nullptr},         {0, nullptr}};
    for (const auto& [codigo, chave] : casos) {
        mensagens.clear();
        p.mostrarErroAudio(codigo);
        if (chave)
            EXPECT_THAT(mensagens, ElementsAre(kAtencao + idiomas->obterTexto("fmPrincipal", chave))) << codigo;
        else
            EXPECT_TRUE(mensagens.empty()) << codigo;
    }
}

// An in-tune E2 through the stepped device and the real analyser: the
// needle stays at the centre, OK turns yellow on the second centred tick,
// and the tuned label shows on the first tick more than 1.2 s later. The
// needle reads the spectrum's bins alone here, whose arithmetic puts it at
// the centre exactly.
TEST_F(Principal, CordaAfinadaPelaJanelaReal) {
    TformPrincipal& p = mostrar();
    ASSERT_TRUE(microfone.isStarted());
    p.timer().setEnabled(false);  // the test ticks by hand
    p.medidor().definirFrequenciaPrecisa({});
    long inicio = 0;
    for (int i = 0; i < 5; ++i, inicio += TformPrincipal::kTamanhoBuffer) {
        ASSERT_TRUE(microfone.completeBlock(blocoSeno(82.4069, inicio)));
        QApplication::processEvents();
    }
    auto& ui = p.controles();
    const QColor amarelo(255, 255, 0), branco(255, 255, 255);

    p.timerTimer();
    EXPECT_NEAR(p.anguloPonteiro(), 0.0, 1e-9);
    EXPECT_EQ(ui.lblOk->fontColor(), branco);
    relogio.advance(0.07);
    p.timerTimer();
    EXPECT_EQ(ui.lblOk->fontColor(), amarelo);
    EXPECT_FALSE(ui.lblCordaAfinada->isVisibleTo(&p));
    for (int tick = 2; tick <= 17; ++tick) {  // up to 1.19 s
        relogio.advance(0.07);
        p.timerTimer();
    }
    EXPECT_FALSE(ui.lblCordaAfinada->isVisibleTo(&p));
    relogio.advance(0.07);  // 1.26 s
    p.timerTimer();
    EXPECT_TRUE(ui.lblCordaAfinada->isVisibleTo(&p));
    EXPECT_EQ(ui.lblCordaAfinada->fontColor(), QColor(0, 255, 0));  // lime
    EXPECT_EQ(ui.imgPonteiro->angle(), p.anguloPonteiro());

    // Another string: the needle leaves the centre and the indication goes.
    tecla(Qt::Key_Right);
    relogio.advance(0.05);
    p.timerTimer();
    EXPECT_GT(std::abs(p.anguloPonteiro()), 1.0);
    EXPECT_FALSE(ui.lblCordaAfinada->isVisibleTo(&p));
    EXPECT_EQ(ui.lblOk->fontColor(), branco);
}

long tocar(TformPrincipal& p, platform::wavein::SteppedDevice& microfone, double hz, int blocos, long inicio);

// A string shown in tune, with its precise reading, and then the assistant
// opened: nothing is measured while it is open, so neither the verdict nor
// the reading stays on the main window.
TEST_F(Principal, AssistenteAbertoSemVereditoAntigo) {
    TformPrincipal& p = mostrar();
    p.timer().setEnabled(false);
    auto& ui = p.controles();
    long inicio = 0;
    for (int tick = 0; tick < 30 && !ui.lblCordaAfinada->isVisibleTo(&p); ++tick) {
        inicio = tocar(p, microfone, 82.4069, 1, inicio);
        relogio.advance(0.07);
    }
    ASSERT_TRUE(ui.lblCordaAfinada->isVisibleTo(&p));
    ASSERT_FALSE(ui.lblLeitura->caption().empty());
    bool afinadaNoAssistente = true, okAmarelo = true;
    std::string leituraNoAssistente = "?";
    assistente.aoMostrar = [&] {
        afinadaNoAssistente = ui.lblCordaAfinada->isVisibleTo(&p);
        okAmarelo = ui.lblOk->fontColor() != QColor(255, 255, 255);
        leituraNoAssistente = ui.lblLeitura->caption();
    };
    clicar(ui.btnAssistente);
    EXPECT_EQ(assistente.vezes, 1);
    EXPECT_FALSE(afinadaNoAssistente);
    EXPECT_FALSE(okAmarelo);
    EXPECT_EQ(leituraNoAssistente, "");
}

// G4 at 392 Hz lies far enough up the spectrum that bin arithmetic on the
// requested 16380 points instead of the 16384 the analyser uses reads it a
// whole bin flat, for ever; the window must show it tuned (on the bins
// alone, as when there is no precise reading).
TEST_F(Principal, SolAgudoAfinadoPeloAnalisadorReal) {
    escrever("Afinacoes.xml", "<afinacoes>" + afinacao("Ukulele", "Standard", {67, 60, 64, 69}) + "</afinacoes>");
    TformPrincipal& p = mostrar();
    ASSERT_EQ(p.afinacaoAtual()->obterNotaMIDI(p.cordaSelecionada()), 67);
    p.timer().setEnabled(false);  // the test ticks by hand
    p.medidor().definirFrequenciaPrecisa({});
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(microfone.completeBlock(blocoSeno(392.0, i * long{TformPrincipal::kTamanhoBuffer})));
        QApplication::processEvents();
    }
    for (int tick = 0; tick < 30; ++tick) {  // 1.5 s
        p.timerTimer();
        relogio.advance(0.05);
    }
    EXPECT_NEAR(p.anguloPonteiro(), 0.0, 1e-9);
    EXPECT_TRUE(p.controles().lblCordaAfinada->isVisibleTo(&p));
}

TEST_F(Principal, TickNadaFazComOAssistenteAtivo) {
    TformPrincipal& p = mostrar();
    p.timer().setEnabled(false);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(microfone.completeBlock(blocoSeno(100.0, i * 4069L)));
    QApplication::processEvents();
    assistente.show();
    assistente.activateWindow();
    QApplication::setActiveWindow(&assistente);
    if (QApplication::activeWindow() != &assistente) GTEST_SKIP() << "no active window on this platform";
    EXPECT_FALSE(p.medidor().timerTimer().medida);
    EXPECT_EQ(p.anguloPonteiro(), 0.0);
    assistente.hide();
}

// A language without the main window's pictures leaves those controls
// empty; the buttons still act.
TEST_F(Principal, IdiomaSemImagensDeixaControlesVazios) {
    const fs::path dir = pasta / "idioma";
    fs::create_directories(dir);
    std::ofstream(dir / "x.idm", std::ios::binary)
        << "[EspecificacaoIdioma]\r\nnomeIdioma=Mini\r\ncodAplicacao=Quindral 2.0\r\n"
           "[fmPrincipal]\r\nlblCordaSelecionada=Sel:\r\n";
    GerenciadorIdiomas::Ganchos g;
    g.mostrarMensagem = &platform::ui::showMessage;
    g.solicitarTermino = &platform::ui::requestTerminate;
    g.terminoSolicitado = &platform::ui::terminateRequested;
    idiomas = std::make_unique<GerenciadorIdiomas>(dir.string() + "/", g);
    ASSERT_NE(idiomas->selecionar("Mini"), nullptr);
    TformPrincipal& p = mostrar();
    auto& ui = p.controles();
    EXPECT_FALSE(ui.btnAssistente->hasPicture());
    EXPECT_FALSE(ui.imgTitulo->hasPicture());
    EXPECT_FALSE(ui.btnProximaCorda->hasPicture());
    EXPECT_TRUE(ui.btnSair->hasPicture());  // the form's own
    EXPECT_EQ(p.imagemCorda(3)->toolTip(), QString());
    EXPECT_EQ(ui.lblCordaSelecionada->caption(), "Sel: E");
    clicar(ui.btnAssistente);
    EXPECT_EQ(assistente.vezes, 1);
}

// ---- The precise reading under the dial -------------------------------------

// Blocks of a sine through the real recorder, analyser and precise reading,
// continuing one another from `inicio`, each followed by a tick of the
// window's timer (which takes the precise reading).
long tocar(TformPrincipal& p, platform::wavein::SteppedDevice& microfone, double hz, int blocos, long inicio = 0) {
    for (int i = 0; i < blocos; ++i, inicio += TformPrincipal::kTamanhoBuffer) {
        EXPECT_TRUE(microfone.completeBlock(blocoSeno(hz, inicio)));
        QApplication::processEvents();
        p.timerTimer();
    }
    return inicio;
}

const QColor kBranco(255, 255, 255);

TEST_F(Principal, LeituraPrecisaEmCentsEHertzVerdeAUmCent) {
    TformPrincipal& p = mostrar();
    p.timer().setEnabled(false);
    platform::ui::Label& leitura = *p.controles().lblLeitura;
    EXPECT_EQ(leitura.toolTip().toStdString(), idiomas->obterTexto("fmPrincipal", "hintLeitura"));
    EXPECT_EQ(leitura.caption(), "");

    // E2 at 82.00 Hz: 8.6 cents flat of 82.41 Hz; the needle cannot tell.
    long t = tocar(p, microfone, 82.0, 4);
    EXPECT_EQ(leitura.caption(), "\x96" "8.6 \xA2  \xB7  82.00 Hz");
    EXPECT_EQ(leitura.fontColor(), kBranco);
    EXPECT_TRUE(leitura.isVisibleTo(&p));

    // Another string: nothing to show until a tick reads for it.
    clicar(p.imagemCorda(4));  // B3, 246.94 Hz
    EXPECT_EQ(leitura.caption(), "");
    t = tocar(p, microfone, 246.94 * std::exp2(0.9 / 1200.0), 4, t);
    EXPECT_EQ(leitura.caption(), "+0.9 \xA2  \xB7  247.07 Hz");
    EXPECT_NE(leitura.fontColor(), kBranco);
    EXPECT_GT(leitura.fontColor().green(), 2 * leitura.fontColor().red());

    // Silence: no reading, no text.
    tocar(p, microfone, 0.0, 5, t);
    EXPECT_EQ(leitura.caption(), "");
    EXPECT_EQ(leitura.fontColor(), kBranco);
}

// The modes, by the switch and by the key M: in auto a pluck selects its
// string as a click would but sounds nothing, and a click still selects by
// hand; in chromatic no string is marked, the note heard is named under the
// instructions and before the reading, and the needle aims at it; the mode
// is remembered only when it is not the default.
TEST_F(Principal, ModosAutoECromatico) {
    TformPrincipal& p = mostrar();
    p.timer().setEnabled(false);
    auto& ui = p.controles();
    EXPECT_EQ(p.modo(), ModoAfinacao::cordas);
    EXPECT_EQ(ui.lblTextoCorda->caption(), idiomas->obterTexto("fmPrincipal", "lblTextoCorda"));

    tecla(Qt::Key_M);
    EXPECT_EQ(p.modo(), ModoAfinacao::automatico);
    EXPECT_EQ(p.seletorModo().modo(), ModoAfinacao::automatico);
    EXPECT_EQ(ui.lblTextoCorda->caption(), idiomas->obterTexto("fmPrincipal", "lblTextoCordaAuto"));
    midi.novo();
    long t = tocar(p, microfone, 110.0 * std::exp2(-12.0 / 1200.0), 2);  // A2, 12 cents flat
    EXPECT_EQ(p.cordaSelecionada(), 1);
    EXPECT_EQ(tarrachaVisivel(), 1);
    EXPECT_EQ(ui.lblCordaSelecionada->caption(), "Selected: A");
    EXPECT_EQ(midi.novo(), "");  // no reference tone
    EXPECT_EQ(ui.lblLeitura->caption().substr(0, 3), "\x96" "12");
    clicar(p.imagemCorda(3));  // by hand: selects and sounds, auto stays on
    EXPECT_EQ(p.cordaSelecionada(), 3);
    EXPECT_NE(midi.novo(), "");
    EXPECT_EQ(p.modo(), ModoAfinacao::automatico);
    t = tocar(p, microfone, 0.0, 2, t);
    EXPECT_EQ(p.cordaSelecionada(), 3);  // silence keeps the choice

    tecla(Qt::Key_M);
    EXPECT_EQ(p.modo(), ModoAfinacao::cromatico);
    EXPECT_EQ(tarrachaVisivel(), -1);
    EXPECT_EQ(ui.lblCordaSelecionada->caption(), "Note: -");
    t = tocar(p, microfone, 185.0 * std::exp2(7.0 / 1200.0), 2, t);  // F#3, 7 cents sharp
    EXPECT_EQ(ui.lblCordaSelecionada->caption(), "Note: F#3");
    EXPECT_EQ(ui.lblLeitura->caption().substr(0, 7), "F#3  +7");
    EXPECT_EQ(tarrachaVisivel(), -1);
    relogio.advance(0.05);
    const MedidorAfinacao::Leitura leitura = p.medidor().timerTimer();
    ASSERT_TRUE(leitura.medida);
    EXPECT_NEAR(leitura.desejado, -(leitura.pico - nota::frequencia(54)) * MedidorAfinacao::kGrausPorHertz, 1e-9);
    midi.novo();
    clicar(p.imagemCorda(0));  // sounds the string, aims at nothing new
    EXPECT_NE(midi.novo(), "");
    EXPECT_EQ(tarrachaVisivel(), -1);
    EXPECT_EQ(ui.lblCordaSelecionada->caption(), "Note: F#3");

    clicar(p.btnSair());
    EXPECT_THAT(ler("quindral.ini"), HasSubstr("tipoSistema=0\r\nmodo=cromatico\r\n"));
}

TEST_F(Principal, ModoLembradoEVoltaAsCordas) {
    escrever("quindral.ini", "[geral]\r\nidioma=English\r\nafinacaoSelecionada=0\r\ntipoSistema=0\r\nmodo=auto\r\n");
    TformPrincipal& p = mostrar();
    EXPECT_EQ(p.modo(), ModoAfinacao::automatico);
    botao(&p.seletorModo(), QEvent::MouseButtonPress, p.seletorModo().parte(2).center().toPoint());
    EXPECT_EQ(p.modo(), ModoAfinacao::cromatico);
    botao(&p.seletorModo(), QEvent::MouseButtonPress, {5, 10});
    EXPECT_EQ(p.modo(), ModoAfinacao::cordas);
    EXPECT_EQ(p.seletorModo().modo(), ModoAfinacao::cordas);
    EXPECT_EQ(tarrachaVisivel(), p.cordaSelecionada());  // the string is marked again
    clicar(p.btnSair());
    EXPECT_EQ(ler("quindral.ini"), "[geral]\r\nidioma=English\r\nafinacaoSelecionada=0\r\ntipoSistema=0\r\n");
}

// E2 at 82.00 Hz peaks in the bin nearest 82.41 Hz, so the bins alone read
// it in tune; the window's needle reads the precise 82.00 Hz and stays 4.07
// degrees flat. Brought up to pitch, it centres and shows tuned.
TEST_F(Principal, PonteiroLeAFrequenciaPrecisa) {
    TformPrincipal& p = mostrar();
    p.timer().setEnabled(false);  // the test ticks by hand
    const double alvo = p.medidor().alvo(0).value();
    const double largura = double(TformPrincipal::kTaxaAmostragem) / 16384.0;
    ASSERT_EQ(std::lround(82.0 / largura), std::lround(alvo / largura)) << "the fixture needs both in one bin";
    auto& ui = p.controles();

    const long t = tocar(p, microfone, 82.0, 4);
    for (int tick = 0; tick < 40; ++tick) {
        relogio.advance(0.05);
        const MedidorAfinacao::Leitura leitura = p.medidor().timerTimer();
        ASSERT_TRUE(leitura.medida);
        EXPECT_NEAR(leitura.pico, 82.0, 0.005);
        EXPECT_DOUBLE_EQ(leitura.desejado, -(leitura.pico - alvo) * MedidorAfinacao::kGrausPorHertz);
    }
    EXPECT_NEAR(p.anguloPonteiro(), (alvo - 82.0) * 10.0, 0.05);
    EXPECT_FALSE(p.medidor().centrado());
    EXPECT_FALSE(ui.lblCordaAfinada->isVisibleTo(&p));

    tocar(p, microfone, alvo, 4, t);
    for (int tick = 0; tick < 60; ++tick) {
        relogio.advance(0.05);
        p.timerTimer();
    }
    EXPECT_LT(std::abs(p.anguloPonteiro()), 0.05);
    EXPECT_TRUE(ui.lblCordaAfinada->isVisibleTo(&p));
}

// Tenths of a cent only from a reading good to 0.2 cent, whole cents
// otherwise; green within one cent as shown.
TEST(TextoLeitura, DecimaisSeguemAIncertezaEVerdeComoMostrado) {
    struct Caso {
        double cents, incerteza;
        std::string texto;
        bool afinada;
    };
    const Caso casos[] = {
        {3.14, 0.05, "+3.1", false}, {-0.96, 0.2, "\x96" "1.0", true}, {-1.04, 0.0, "\x96" "1.0", true},
        {1.06, 0.2, "+1.1", false},  {-0.04, 0.1, "0.0", true},          {3.14, 0.21, "+3", false},
        {1.49, 0.5, "+1", true},     {-1.5, 0.3, "\x96" "2", false},     {0.4, 2.0, "0", true},
        {-0.6, 0.3, "\x96" "1", true},
    };
    for (const Caso& c : casos) {
        const auto mostrado = TformPrincipal::textoLeitura(LeituraPrecisa{82.66, c.cents, c.incerteza});
        EXPECT_EQ(mostrado.texto, c.texto + " \xA2  \xB7  82.66 Hz") << c.cents << " +- " << c.incerteza;
        EXPECT_EQ(mostrado.afinada, c.afinada) << c.cents << " +- " << c.incerteza;
    }
}

// The input unplugged while capturing: one message with the device's code,
// strings still sound, retries spaced ever wider while the input stays away,
// and once it is back the timer and the reading resume by themselves; the
// blocks the dead device gave back never reach the reading. A second loss
// after blocks flowed again is a new outage, told again.
TEST_F(Principal, EntradaPerdidaUmaMensagemERetomaSozinha) {
    using namespace std::chrono_literals;
    TformPrincipal& p = mostrar();
    platform::ui::Label& leitura = *p.controles().lblLeitura;
    long t = tocar(p, microfone, 82.0, 4);
    ASSERT_NE(leitura.caption(), "");

    microfone.failOpenWith(2);
    ASSERT_TRUE(microfone.failCapture(2));
    ASSERT_TRUE(runEventsUntil([&] { return !mensagens.empty(); }, 5s));
    EXPECT_THAT(mensagens, ElementsAre(kAtencao + idiomas->obterTexto("fmPrincipal", "erroIOSO")));
    EXPECT_FALSE(p.timer().enabled());
    EXPECT_FALSE(microfone.isOpen());
    // Nothing is read without sound: no cents, no verdict.
    EXPECT_EQ(leitura.caption(), "");
    EXPECT_FALSE(p.controles().lblCordaAfinada->isVisibleTo(&p));
    EXPECT_TRUE(dispensadas.empty());
    midi.novo();
    clicar(p.imagemCorda(1));
    EXPECT_EQ(midi.novo(), "reset\nput 90 2d 7f time 0 spare 0\n");

    // Tries at 0.25, 0.75 and 1.75 s fail silently; the pause has grown.
    runEventsUntil([] { return false; }, 2s);
    EXPECT_EQ(mensagens.size(), 1u);
    EXPECT_GE(p.retomadaCaptura().proximaPausa(), 2000ms);
    EXPECT_TRUE(p.retomadaCaptura().tentativaPendente());

    microfone.failOpenWith(0);
    ASSERT_TRUE(runEventsUntil([&] { return microfone.isStarted(); }, 10s));
    EXPECT_TRUE(p.timer().enabled());
    EXPECT_EQ(mensagens.size(), 1u);
    EXPECT_THAT(dispensadas, ElementsAre(kMensagemEntradaPerdida)) << "the message stays open";
    clicar(p.imagemCorda(0));  // E2 again; its reading starts empty
    ASSERT_EQ(leitura.caption(), "");
    tocar(p, microfone, 82.0, 4, t);
    EXPECT_EQ(leitura.caption(), "\x96" "8.6 \xA2  \xB7  82.00 Hz");
    EXPECT_FALSE(p.retomadaCaptura().emFalta());

    ASSERT_TRUE(microfone.failCapture(2));
    ASSERT_TRUE(runEventsUntil([&] { return mensagens.size() == 2; }, 5s));
    EXPECT_FALSE(p.timer().enabled());
    ASSERT_TRUE(runEventsUntil([&] { return microfone.isStarted(); }, 5s));
    EXPECT_TRUE(p.timer().enabled());
}

// No input when the window first shows (a sound server that starts after
// the program): the message once, and capture comes by itself as soon as
// the input does, closing the message.
TEST_F(Principal, SemEntradaNoInicioACapturaVemSozinha) {
    using namespace std::chrono_literals;
    microfone.failOpenWith(2);
    TformPrincipal& p = mostrar();
    EXPECT_THAT(mensagens, ElementsAre(kAtencao + idiomas->obterTexto("fmPrincipal", "erroIOSO")));
    EXPECT_FALSE(p.timer().enabled());
    runEventsUntil([] { return false; }, 600ms);
    EXPECT_FALSE(microfone.isOpen());

    microfone.failOpenWith(0);
    ASSERT_TRUE(runEventsUntil([&] { return microfone.isStarted(); }, 10s));
    EXPECT_TRUE(p.timer().enabled());
    EXPECT_EQ(mensagens.size(), 1u);
    EXPECT_THAT(dispensadas, ElementsAre(kMensagemEntradaPerdida));
}

// A steady string reads the same after every block: the readout is not
// painted again.
TEST_F(Principal, LeituraPrecisaIgualNaoRepinta) {
    TformPrincipal& p = mostrar();
    p.timer().setEnabled(false);
    platform::ui::Label& leitura = *p.controles().lblLeitura;
    struct Pinturas : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++n;
            return false;
        }
    } pinturas;
    leitura.installEventFilter(&pinturas);
    const long t = tocar(p, microfone, 82.5, 5);
    ASSERT_EQ(leitura.caption(), "+2.0 \xA2  \xB7  82.50 Hz");
    leitura.repaint();
    const int antes = pinturas.n;
    tocar(p, microfone, 82.5, 3, t);
    EXPECT_EQ(leitura.caption(), "+2.0 \xA2  \xB7  82.50 Hz");
    EXPECT_EQ(pinturas.n, antes);
}

TEST_F(Principal, LeituraPrecisaParadaComOAssistenteAtivo) {
    TformPrincipal& p = mostrar();
    p.timer().setEnabled(false);
    platform::ui::Label& leitura = *p.controles().lblLeitura;
    const long t = tocar(p, microfone, 82.0, 4);
    const std::string antes = leitura.caption();
    ASSERT_FALSE(antes.empty());
    // An assistant that stays open while the blocks arrive.
    platform::ui::Form aberto;
    p.definirJanelas(&aberto, &escolha);
    aberto.show();
    aberto.activateWindow();
    QApplication::setActiveWindow(&aberto);
    if (QApplication::activeWindow() != &aberto) GTEST_SKIP() << "no active window on this platform";
    tocar(p, microfone, 83.0, 5, t);
    EXPECT_EQ(leitura.caption(), antes);
    aberto.hide();
}

// The held reference note: off, a string is the plucked guitar as always;
// on, its note sounds on the reed organ of channel 1 until another string
// takes over (note-off, then note-on: no reset, no cut), the same string is
// chosen again, or the switch goes off. The choice is remembered.
TEST_F(Principal, TomSustentadoAteOutraCordaOuOMesmoCliqueDeNovo) {
    TformPrincipal& p = mostrar();
    midi.novo();
    auto put = [](int status, int d1, int d2) {
        char linha[64];
        std::snprintf(linha, sizeof linha, "put %02x %02x %02x time 0 spare 0\n", status, d1, d2);
        return std::string(linha);
    };
    EXPECT_FALSE(p.tomSustentado());
    clicar(p.btnSustentar());
    EXPECT_TRUE(p.tomSustentado());
    EXPECT_EQ(midi.novo(), "") << "switching on sounds nothing";
    EXPECT_NE(ler("quindral.ini").find("tomSustentado=1\r\n"), std::string::npos);

    clicar(p.imagemCorda(0));  // E2, the organ chosen once
    EXPECT_EQ(midi.novo(), put(0xB1, 0, 0) + put(0xC1, 20, 0) + put(0x91, 40, 127));
    EXPECT_EQ(p.notaSustentada(), 40);
    tecla(Qt::Key_Right);  // A2 takes over
    EXPECT_EQ(midi.novo(), put(0x81, 40, 0) + put(0x91, 45, 127));
    // It follows a new concert pitch at once, and back.
    p.definirDiapasao(Diapasao::deHertz(442.0).value());
    EXPECT_THAT(midi.novo(), HasSubstr(put(0xE1, 0x42, 0x42)));
    p.definirDiapasao(Diapasao());
    EXPECT_THAT(midi.novo(), HasSubstr(put(0xE1, 0x00, 0x40)));
    clicar(p.imagemCorda(1));  // the same string again: it ends
    EXPECT_EQ(midi.novo(), put(0x81, 45, 0));
    EXPECT_EQ(p.notaSustentada(), -1);
    EXPECT_EQ(p.cordaSelecionada(), 1);
    tecla(Qt::Key_Space);  // and sounds again
    EXPECT_EQ(midi.novo(), put(0x91, 45, 127));
    clicar(p.btnSustentar());  // off: the held note ends with it
    EXPECT_FALSE(p.tomSustentado());
    EXPECT_EQ(midi.novo(), put(0x81, 45, 0));
    clicar(p.imagemCorda(1));
    EXPECT_EQ(midi.novo(), "reset\n" + put(0x90, 45, 127));
    EXPECT_EQ(ler("quindral.ini").find("tomSustentado"), std::string::npos);

    // Remembered: the next start has it on, and another tuning ends a held note.
    clicar(p.btnSustentar());
    clicar(p.btnSair());
    principal.reset();
    TformPrincipal& outra = mostrar();
    EXPECT_TRUE(outra.tomSustentado());
    EXPECT_EQ(outra.btnSustentar()->pictureFile(), ":/principal/imgBtnSustentarI.svg");
    midi.novo();
    clicar(outra.imagemCorda(0));
    EXPECT_EQ(outra.notaSustentada(), 40);
    catalogo->selecionarAfinacao(2);
    outra.carregarAfinacaoAtual();
    EXPECT_EQ(outra.notaSustentada(), -1);
    EXPECT_THAT(midi.novo(), HasSubstr(put(0x81, 40, 0)));
}

// The globe (and F4) opens the language chooser: another language is
// written to the settings at once and said, in that language, to come with
// the next start; the windows keep their texts until then.
TEST_F(Principal, IdiomaEscolhidoValeNoProximoInicio) {
    int escolhido = -1;
    GerenciadorIdiomas::Ganchos g;
    g.mostrarMensagem = &platform::ui::showMessage;
    g.solicitarTermino = &platform::ui::requestTerminate;
    g.terminoSolicitado = &platform::ui::terminateRequested;
    int indiceMostrado = -2;
    g.escolher = [&](const std::vector<std::string>&, int indice) {
        indiceMostrado = indice;
        return escolhido;
    };
    idiomas = std::make_unique<GerenciadorIdiomas>(std::string(QUINDRAL_APP_DIR) + "/", g);
    ASSERT_NE(idiomas->selecionar("English"), nullptr);
    TformPrincipal& p = mostrar();
    const std::string texto = p.controles().lblTextoCorda->caption();
    const auto& nomes = idiomas->obterNomesIdiomas();
    const int portugues =
        static_cast<int>(std::find(nomes.begin(), nomes.end(), "Portugu\xEAs (Brasil)") - nomes.begin());

    tecla(Qt::Key_F4);  // nothing chosen: nothing happens
    EXPECT_EQ(indiceMostrado, idiomas->obterIndiceAtual());
    EXPECT_TRUE(mensagens.empty());
    EXPECT_FALSE(fs::exists(pasta / "quindral.ini"));

    escolhido = portugues;
    clicar(p.btnIdioma());
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0], "Zelmora Quindral | O Zelmora Quindral estar\xE1 em Portugu\xEAs (Brasil) a partir da "
                            "pr\xF3xima vez que voc\xEA o iniciar.");
    EXPECT_NE(ler("quindral.ini").find("idioma=Portugu\xEAs (Brasil)\r\n"), std::string::npos);
    EXPECT_EQ(p.controles().lblTextoCorda->caption(), texto);
    EXPECT_EQ(idiomas->obterIdiomaAtual()->obterNomeIdioma(), "English");

    // Back to the one in use: remembered, nothing to announce.
    escolhido = idiomas->obterIndiceAtual();
    clicar(p.btnIdioma());
    EXPECT_EQ(mensagens.size(), 1u);
    clicar(p.btnSair());
    EXPECT_NE(ler("quindral.ini").find("idioma=English\r\n"), std::string::npos);
}

// Tab walks the picture buttons, the one with the focus shows a ring, and
// Enter presses it; a click gives no focus.
TEST_F(Principal, BotoesComFocoDoTeclado) {
    TformPrincipal& p = mostrar();
    PictureControl* assistenteBotao = p.controles().btnAssistente;
    EXPECT_EQ(assistenteBotao->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(p.btnIdioma()->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(p.btnSustentar()->nextInFocusChain(), assistenteBotao);
    const QImage semFoco = assistenteBotao->grab().toImage();
    assistenteBotao->setFocus(Qt::TabFocusReason);
    if (!assistenteBotao->hasFocus()) GTEST_SKIP() << "no focus on this platform";
    EXPECT_NE(assistenteBotao->grab().toImage(), semFoco) << "no ring";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(assistenteBotao, &enter);
    EXPECT_EQ(assistente.vezes, 1);
}

// Numbers on screen take the language's decimal mark; the settings file
// keeps its point.
TEST_F(Principal, NumerosNaTelaComOSeparadorDoIdioma) {
    ASSERT_NE(idiomas->selecionar("Portugu\xEAs (Brasil)"), nullptr);
    escrever("quindral.ini", "[geral]\r\nidioma=English\r\nafinacaoSelecionada=0\r\ntipoSistema=0\r\ndiapasao=442.0\r\n");
    TformPrincipal& p = mostrar();
    p.timer().setEnabled(false);
    EXPECT_EQ(p.controles().lblDiapasao->caption(), "A4 = 442,0 Hz");
    tocar(p, microfone, 442.0 * std::exp2(-29.0 / 12.0), 4, 0);
    EXPECT_EQ(p.controles().lblLeitura->caption(), "0,0 \xA2  \xB7  82,78 Hz");
    clicar(p.btnSair());
    EXPECT_NE(ler("quindral.ini").find("diapasao=442.0\r\n"), std::string::npos);
}

// A concert pitch from the settings file: shown quietly under the reading,
// the reference tone bent to it before the note, the reading measured from
// its targets, and written back on close; at 440 the label is empty, the
// bend goes back to the centre once, and the file keeps its four lines.
TEST_F(Principal, DiapasaoDasConfiguracoesGuiaRotuloTomLeituraEVoltaAoArquivo) {
    escrever("quindral.ini", "[geral]\r\nidioma=English\r\nafinacaoSelecionada=0\r\ntipoSistema=0\r\ndiapasao=442.0\r\n");
    TformPrincipal& p = mostrar();
    p.timer().setEnabled(false);
    const platform::ui::Label& rotulo = *p.controles().lblDiapasao;
    EXPECT_EQ(p.diapasao().texto(), "442.0");
    EXPECT_EQ(rotulo.caption(), "A4 = 442.0 Hz");
    EXPECT_TRUE(rotulo.isVisibleTo(&p));
    EXPECT_EQ(rotulo.toolTip().toStdString(), idiomas->obterTexto("fmPrincipal", "hintDiapasao"));

    const std::string faixa =
        "put b0 65 00 time 0 spare 0\nput b0 64 00 time 0 spare 0\nput b0 06 02 time 0 spare 0\n"
        "put b0 26 00 time 0 spare 0\nput b0 65 7f time 0 spare 0\nput b0 64 7f time 0 spare 0\n";
    midi.novo();
    clicar(p.imagemCorda(0));  // E2
    EXPECT_EQ(midi.novo(), "reset\n" + faixa + "put e0 42 42 time 0 spare 0\nput 90 28 7f time 0 spare 0\n");

    // E2 at A4 = 442 is 82.78 Hz: in tune there, 7.85 cents sharp of 440's.
    tocar(p, microfone, 442.0 * std::exp2(-29.0 / 12.0), 4);
    EXPECT_EQ(p.controles().lblLeitura->caption(), "0.0 \xA2  \xB7  82.78 Hz");

    p.definirDiapasao(Diapasao());
    EXPECT_EQ(rotulo.caption(), "");
    EXPECT_EQ(p.medidor().alvo(0), p.afinacaoAtual()->obterFrequencia(0));
    clicar(p.imagemCorda(0));
    EXPECT_EQ(midi.novo(), "reset\n" + faixa + "put e0 00 40 time 0 spare 0\nput 90 28 7f time 0 spare 0\n");
    clicar(p.imagemCorda(0));
    EXPECT_EQ(midi.novo(), "reset\nput 90 28 7f time 0 spare 0\n");

    p.definirDiapasao(Diapasao::deHertz(415.3).value());
    EXPECT_EQ(rotulo.caption(), "A4 = 415.3 Hz");
    clicar(p.btnSair());
    EXPECT_EQ(ler("quindral.ini"),
              "[geral]\r\nidioma=English\r\nafinacaoSelecionada=0\r\ntipoSistema=0\r\ndiapasao=415.3\r\n");
}

// A user's tuning with a sweetened string: the offset moves the needle's
// target, the precise reading and the reference tone's bend; the tuning is
// remembered by what names it, so it survives the removal of another.
TEST_F(Principal, CordaAdocadaMoveAlvoLeituraETomEAAfinacaoDoUsuarioELembrada) {
    const fs::path usuario = pasta / "config" / "Afinacoes.xml";
    fs::create_directories(usuario.parent_path());
    const std::string outra = afinacao("Other", "", {38, 45, 50, 55, 59, 64});
    const std::string doce = "<Afinacao><instrumento>Sweet</instrumento><numeroCordas>6</numeroCordas><frequenciasMIDI>"
                             "<nota cents=\"+10.0\">40</nota><nota>45</nota><nota>50</nota><nota>55</nota><nota>59</nota>"
                             "<nota cents=\"-3.0\">64</nota></frequenciasMIDI></Afinacao>";
    std::ofstream(usuario, std::ios::binary) << "<Afinacoes>" << outra << doce << "</Afinacoes>";
    // An older settings file: the index only (five shipped, then Other, then Sweet).
    escrever("quindral.ini", "[geral]\r\nidioma=English\r\nafinacaoSelecionada=6\r\ntipoSistema=0\r\n");
    auto abrir = [&]() -> TformPrincipal& {
        principal.reset();
        catalogo = std::make_unique<GerenciadorAfinacoes>(*leitor, pasta / "Afinacoes.xml", usuario);
        principal = std::make_unique<TformPrincipal>(
            *idiomas, TformPrincipal::Dependencias{catalogo.get(), MIDI_STANDIN_DIR, &relogio});
        principal->definirJanelas(&assistente, &escolha);
        principal->show();
        QApplication::processEvents();
        return *principal;
    };
    TformPrincipal& p = abrir();
    p.timer().setEnabled(false);
    ASSERT_EQ(p.afinacaoAtual()->obterInstrumento(), "Sweet");

    const double e2 = p.afinacaoAtual()->obterFrequencia(0);
    ASSERT_TRUE(p.medidor().alvo(0));
    EXPECT_NEAR(1200.0 * std::log2(*p.medidor().alvo(0) / e2), 10.0, 1e-9);
    EXPECT_EQ(p.medidor().alvo(1), p.afinacaoAtual()->obterFrequencia(1));

    // The tone is bent +10 cents: 8192 + 10/200 of 8192 = 8602 (0x43, 0x1a).
    const std::string faixa =
        "put b0 65 00 time 0 spare 0\nput b0 64 00 time 0 spare 0\nput b0 06 02 time 0 spare 0\n"
        "put b0 26 00 time 0 spare 0\nput b0 65 7f time 0 spare 0\nput b0 64 7f time 0 spare 0\n";
    midi.novo();
    clicar(p.imagemCorda(0));
    EXPECT_EQ(midi.novo(), "reset\n" + faixa + "put e0 1a 43 time 0 spare 0\nput 90 28 7f time 0 spare 0\n");
    clicar(p.imagemCorda(5));  // -3 cents: 8069 (0x3f, 0x05)
    EXPECT_EQ(midi.novo(), "reset\n" + faixa + "put e0 05 3f time 0 spare 0\nput 90 40 7f time 0 spare 0\n");
    clicar(p.imagemCorda(1));  // no offset: back to the centre
    EXPECT_EQ(midi.novo(), "reset\n" + faixa + "put e0 00 40 time 0 spare 0\nput 90 2d 7f time 0 spare 0\n");

    // E2 played 10 cents sharp is in tune on this string, and so is the needle.
    clicar(p.imagemCorda(0));
    tocar(p, microfone, e2 * std::exp2(10.0 / 1200.0), 20);
    EXPECT_EQ(p.controles().lblLeitura->caption(), "0.0 \xA2  \xB7  82.88 Hz");
    EXPECT_NEAR(p.anguloPonteiro(), 0.0, 1.0);

    clicar(p.btnSair());
    EXPECT_EQ(ler("quindral.ini"), "[geral]\r\nidioma=English\r\nafinacaoSelecionada=6\r\ntipoSistema=0\r\n"
                                   "afinacaoIdentidade=u|Sweet||40+10.0,45,50,55,59,64-3.0\r\n");

    // Other goes: Sweet is now index 5, and still the one chosen.
    std::ofstream(usuario, std::ios::binary) << "<Afinacoes>" << doce << "</Afinacoes>";
    TformPrincipal& depois = abrir();
    EXPECT_EQ(depois.afinacaoAtual()->obterInstrumento(), "Sweet");
    clicar(depois.btnSair());
    EXPECT_NE(ler("quindral.ini").find("afinacaoSelecionada=5\r\n"), std::string::npos) << ler("quindral.ini");

    // A shipped tuning needs no name: the file is the four lines again.
    TformPrincipal& terceira = abrir();
    catalogo->selecionarAfinacao(kBaixo4);
    terceira.carregarAfinacaoAtual();
    clicar(terceira.btnSair());
    EXPECT_EQ(ler("quindral.ini"), "[geral]\r\nidioma=English\r\nafinacaoSelecionada=1\r\ntipoSistema=0\r\n");
}

}  // namespace
