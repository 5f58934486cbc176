// The all-strings mode on the main window: the switch's fourth part and the
// key M, the mode remembered, and the tags on the tuning keys fed readings
// the way the precise reading hands them over after a tick.

#include <gmock/gmock.h>

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <chrono>
#include <cstdlib>

#include "tests/tuner/fixture.h"
#include "platform/ui/label.h"
#include "platform/ui/look.h"
#include "platform/ui/text.h"
#include "tuner/core/estimador_frequencia.h"
#include "tuner/core/medidor_preciso.h"
#include "tuner/marca_corda.h"
#include "tuner/seletor_modo.h"
#include "ui_TformPrincipal.h"

namespace {

using namespace teste_principal;
using ::testing::HasSubstr;
using Leituras = std::vector<std::optional<LeituraPrecisa>>;
using Sentido = MarcaCorda::Sentido;

std::optional<LeituraPrecisa> lida(double cents) { return LeituraPrecisa{100.0, cents, 0.1}; }
constexpr std::nullopt_t nada = std::nullopt;

// A tag as the user reads it: "ok", "^3.4" (sharp), "v12.0" (flat), or ""
// when hidden.
std::string descrever(TformPrincipal& p, int slot) {
    const MarcaCorda& m = *p.marcaCorda(slot);
    if (!m.isVisibleTo(&p)) return "";
    switch (m.sentido()) {
    case Sentido::afinada: return "ok";
    case Sentido::acima: return "^" + m.cents();
    case Sentido::abaixo: return "v" + m.cents();
    }
    return "?";
}

std::vector<std::string> descreverTodas(TformPrincipal& p) {
    std::vector<std::string> r;
    for (int s = 0; s < 6; ++s) r.push_back(descrever(p, s));
    return r;
}

// The tuner's own round of modes by the key, each with its instructions; a
// click on each part of the switch chooses that part's mode, and only the
// chromatic mode leaves no string marked.
TEST_F(Principal, QuatroModosPelaTeclaEPeloSeletor) {
    TformPrincipal& p = mostrar();
    p.timer().setEnabled(false);
    SeletorModo& seletor = p.seletorModo();
    auto& ui = p.controles();
    const std::pair<ModoAfinacao, const char*> ronda[] = {{ModoAfinacao::automatico, "lblTextoCordaAuto"},
                                                           {ModoAfinacao::cromatico, "lblTextoCordaCromatico"},
                                                           {ModoAfinacao::todas, "lblTextoCordaTodas"},
                                                           {ModoAfinacao::cordas, "lblTextoCorda"}};
    for (const auto& [modo, instrucao] : ronda) {
        tecla(Qt::Key_M);
        EXPECT_EQ(p.modo(), modo) << instrucao;
        EXPECT_EQ(seletor.modo(), modo) << instrucao;
        EXPECT_EQ(ui.lblTextoCorda->caption(), idiomas->obterTexto("fmPrincipal", instrucao));
    }

    const ModoAfinacao partes[SeletorModo::kPartes] = {ModoAfinacao::cordas, ModoAfinacao::automatico,
                                                       ModoAfinacao::cromatico, ModoAfinacao::todas};
    for (int i = SeletorModo::kPartes - 1; i >= 0; --i) {
        botao(&seletor, QEvent::MouseButtonPress, seletor.parte(i).center().toPoint());
        EXPECT_EQ(p.modo(), partes[i]) << "part " << i;
        EXPECT_EQ(tarrachaVisivel(), partes[i] == ModoAfinacao::cromatico ? -1 : p.cordaSelecionada()) << "part " << i;
    }
}

// In every language the four captions fit their parts side by side, the
// switch overlaps no other control, and each mode's instructions fit the
// label above "Selected:".
TEST_F(Principal, SeletorETextosCabemEmCadaIdioma) {
    for (const char* nome : {"English", "Portugu\xEAs (Brasil)", "Espa\xF1ol"}) {
        SCOPED_TRACE(nome);
        ASSERT_NE(idiomas->selecionar(nome), nullptr);
        principal.reset();
        TformPrincipal& p = mostrar();
        const SeletorModo& seletor = p.seletorModo();
        double direita = 0.0;
        for (int i = 0; i < SeletorModo::kPartes; ++i) {
            const QRectF r = seletor.parte(i);
            EXPECT_GT(seletor.larguraTexto(i), 0.0) << "part " << i;
            EXPECT_LE(seletor.larguraTexto(i) + 8.0, r.width()) << "part " << i;
            EXPECT_GE(r.left(), direita - 1e-9) << "part " << i;
            direita = r.right();
        }
        EXPECT_LE(direita, seletor.width());

        ASSERT_EQ(p.controles().panelFundo->geometry().topLeft(), QPoint(0, 0));
        std::vector<std::string> vizinhos;
        for (QWidget* outro : p.controles().panelFundo->findChildren<QWidget*>()) {
            if (!outro->isVisibleTo(&p) || outro->parentWidget() != p.controles().panelFundo) continue;
            if (outro->objectName() == "imagemBackground" || outro->objectName() == "imgBraco") continue;
            vizinhos.push_back(outro->objectName().toStdString());
            EXPECT_FALSE(outro->geometry().intersects(seletor.geometry())) << vizinhos.back();
        }
        EXPECT_THAT(vizinhos, ::testing::IsSupersetOf({"lblTextoPonteiro", "lblTextoCorda", "panelDoubleBuffering",
                                                       "btnAssistente", "lblDiapasao"}));

        auto& rotulo = *p.controles().lblTextoCorda;
        for (ModoAfinacao modo : {ModoAfinacao::automatico, ModoAfinacao::cromatico, ModoAfinacao::todas,
                                  ModoAfinacao::cordas}) {
            p.definirModo(modo);
            EXPECT_LE(rotulo.textSize().height(), rotulo.height()) << platform::ui::toQString(rotulo.caption()).toStdString();
        }
    }
}

TEST_F(Principal, ModoTodasLembradoERestaurado) {
    escrever("quindral.ini", "[geral]\r\nidioma=English\r\nafinacaoSelecionada=0\r\ntipoSistema=0\r\nmodo=todas\r\n");
    TformPrincipal& p = mostrar();
    EXPECT_EQ(p.modo(), ModoAfinacao::todas);
    EXPECT_EQ(p.seletorModo().modo(), ModoAfinacao::todas);
    EXPECT_EQ(p.controles().lblTextoCorda->caption(), idiomas->obterTexto("fmPrincipal", "lblTextoCordaTodas"));
    EXPECT_EQ(tarrachaVisivel(), 0);
    clicar(p.btnSair());
    EXPECT_EQ(ler("quindral.ini"),
              "[geral]\r\nidioma=English\r\nafinacaoSelecionada=0\r\ntipoSistema=0\r\nmodo=todas\r\n");
}

// The tags for a table of readings: each beside its own string's key on
// four-, five- and six-string necks, a tick within one cent as shown, an
// arrow up for sharp and down for flat with the cents to a tenth, nothing
// for a string that reads none. The needle's string stays the one picked by
// hand, and a click still sounds and selects.
struct CasoMarcas {
    const char* nome;
    int afinacao;
    Leituras leituras;
    std::vector<std::string> esperado;  // per slot 0..5, as descrever gives it
};

class MarcasTodas : public Principal, public ::testing::WithParamInterface<CasoMarcas> {};

TEST_P(MarcasTodas, CadaCordaNaSuaChave) {
    const CasoMarcas& c = GetParam();
    TformPrincipal& p = mostrar();
    p.timer().setEnabled(false);
    catalogo->selecionarAfinacao(c.afinacao);
    p.carregarAfinacaoAtual();
    p.definirModo(ModoAfinacao::todas);
    clicar(p.imagemCorda(p.posicaoImagemCorda(1)));
    midi.novo();

    p.mostrarLeiturasCordas(c.leituras);
    EXPECT_EQ(descreverTodas(p), c.esperado);
    for (int s = 0; s < 6; ++s) {
        if (c.esperado[std::size_t(s)].empty()) continue;
        // On its own string's key, and on no other's.
        const QPoint centro = p.marcaCorda(s)->geometry().center();
        for (int outro = 0; outro < 6; ++outro)
            EXPECT_EQ(p.imagemTarracha(outro)->geometry().contains(centro), outro == s) << "slot " << s << " on " << outro;
    }
    EXPECT_EQ(p.cordaSelecionada(), 1);
    EXPECT_EQ(tarrachaVisivel(), p.posicaoImagemCorda(1));

    clicar(p.imagemCorda(p.posicaoImagemCorda(2)));
    EXPECT_THAT(midi.novo(), HasSubstr("put 90"));
    EXPECT_EQ(p.cordaSelecionada(), 2);
    EXPECT_EQ(descreverTodas(p), c.esperado) << "a click leaves the tags as they are";
}

INSTANTIATE_TEST_SUITE_P(
    Afinacoes, MarcasTodas,
    ::testing::Values(
        CasoMarcas{"Violao6", kViolao6,
                   {lida(0.4), lida(3.44), lida(-12.0), nada, lida(-1.04), lida(1.06)},
                   {"ok", "^3.4", "v12.0", "", "ok", "^1.1"}},
        CasoMarcas{"Baixo4", kBaixo4,
                   {lida(-0.96), nada, lida(45.25), lida(-99.96)},
                   {"", "ok", "", "^45.3", "v100.0", ""}},
        // More readings than strings: the extra one has no string to sit by;
        // fewer: the rest read none.
        CasoMarcas{"Baixo5MaisLeituras", kBaixo5,
                   {nada, lida(-1.05), lida(0.0), nada, lida(7.0), lida(5.0)},
                   {"", "v1.1", "ok", "", "^7.0", ""}},
        CasoMarcas{"Violao6MenosLeituras", kViolao6, {lida(2.0), lida(-2.0)}, {"^2.0", "v2.0", "", "", "", ""}},
        CasoMarcas{"Violao6Nenhuma", kViolao6, {}, {"", "", "", "", "", ""}}),
    [](const auto& info) { return std::string(info.param.nome); });

// The tags as drawn, in each language: over the key they belong to (what
// lies under a hidden one is left as it was), the tick in the readout's
// green, the arrow in the artwork's red, the number with the language's
// decimal mark. With QUINDRAL_TELAS naming a folder, the window is saved
// there as todas-<language>.png.
bool temCor(const QImage& imagem, const QRect& onde, QColor cor) {
    for (int y = onde.top(); y <= onde.bottom(); ++y)
        for (int x = onde.left(); x <= onde.right(); ++x) {
            const QColor c = imagem.pixelColor(x, y);
            if (std::abs(c.red() - cor.red()) + std::abs(c.green() - cor.green()) + std::abs(c.blue() - cor.blue()) < 24)
                return true;
        }
    return false;
}

TEST_F(Principal, MarcasDesenhadasEmCadaIdioma) {
    const std::pair<const char*, const char*> idiomasTestados[] = {
        {"English", "en"}, {"Portugu\xEAs (Brasil)", "pt"}, {"Espa\xF1ol", "es"}};
    for (const auto& [nome, sigla] : idiomasTestados) {
        SCOPED_TRACE(nome);
        ASSERT_NE(idiomas->selecionar(nome), nullptr);
        principal.reset();
        TformPrincipal& p = mostrar();
        p.timer().setEnabled(false);
        p.definirModo(ModoAfinacao::todas);
        clicar(p.imagemCorda(1));
        const QImage antes = p.grab().toImage();
        p.mostrarLeiturasCordas({lida(0.3), lida(3.44), lida(-12.0), nada, lida(-0.6), lida(25.0)});
        QApplication::processEvents();
        const QImage depois = p.grab().toImage();
        if (const char* pasta = std::getenv("QUINDRAL_TELAS"))
            depois.save(QString::fromLocal8Bit(pasta) + "/todas-" + sigla + ".png");

        const std::string virgula = std::string(sigla) == "en" ? "." : ",";
        EXPECT_EQ(descreverTodas(p), (std::vector<std::string>{"ok", "^3" + virgula + "4", "v12" + virgula + "0", "",
                                                               "ok", "^25" + virgula + "0"}));
        const QColor verde(platform::ui::look::kTuned), vermelho(platform::ui::look::kWarning);
        for (int s = 0; s < 6; ++s) {
            const QRect r = p.marcaCorda(s)->geometry();
            if (s == 3) {
                EXPECT_EQ(depois.copy(r), antes.copy(r)) << "slot 3 reads none";
                continue;
            }
            EXPECT_NE(depois.copy(r), antes.copy(r)) << "slot " << s;
            const bool afinada = s == 0 || s == 4;
            EXPECT_EQ(temCor(depois, r, verde), afinada) << "slot " << s;
            EXPECT_EQ(temCor(depois, r, vermelho), !afinada) << "slot " << s;
        }
    }
}

// Whatever ends the readings takes the tags away: leaving the mode (by the
// switch or the key), another tuning or concert pitch, the assistant
// opening, the input lost; and a tick shows what the reading holds now, not
// what was shown before.
enum class Fim { saindoDoModo, teclaM, outraAfinacao, outroDiapasao, assistente, entradaPerdida, umTick };

class MarcasSomem : public Principal, public ::testing::WithParamInterface<Fim> {};

TEST_P(MarcasSomem, SemLeiturasAntigas) {
    using namespace std::chrono_literals;
    TformPrincipal& p = mostrar();
    p.timer().setEnabled(false);
    p.definirModo(ModoAfinacao::todas);
    const Leituras todas(6, lida(5.0));
    p.mostrarLeiturasCordas(todas);
    ASSERT_EQ(descreverTodas(p), std::vector<std::string>(6, "^5.0"));

    switch (GetParam()) {
    case Fim::saindoDoModo: botao(&p.seletorModo(), QEvent::MouseButtonPress, {5, 10}); break;
    case Fim::teclaM: tecla(Qt::Key_M); break;
    case Fim::outraAfinacao:
        catalogo->selecionarAfinacao(kBaixo4);
        p.carregarAfinacaoAtual();
        break;
    case Fim::outroDiapasao: p.definirDiapasao(Diapasao::deHertz(442.0).value()); break;
    case Fim::assistente: clicar(p.controles().btnAssistente); break;
    case Fim::entradaPerdida:
        microfone.failOpenWith(2);
        ASSERT_TRUE(microfone.failCapture(2));
        ASSERT_TRUE(runEventsUntil([&] { return !mensagens.empty(); }, 5s));
        break;
    case Fim::umTick:
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(microfone.completeBlock(blocoSeno(82.41, long{i} * TformPrincipal::kTamanhoBuffer)));
            QApplication::processEvents();
            p.timerTimer();
        }
        break;
    }
    if (GetParam() == Fim::saindoDoModo || GetParam() == Fim::teclaM) {
        EXPECT_EQ(p.modo(), ModoAfinacao::cordas);
    }
    const Leituras& agora = p.medidorPreciso().leiturasCordas();
    for (int s = 0; s < 6; ++s) {
        const int corda = s - p.posicaoImagemCorda(0);
        const bool le = p.modo() == ModoAfinacao::todas && corda >= 0 && std::size_t(corda) < agora.size() &&
                        agora[std::size_t(corda)].has_value();
        EXPECT_EQ(p.marcaCorda(s)->isVisibleTo(&p), le) << "slot " << s;
    }
    // Fed again in another mode, they stay away.
    if (p.modo() != ModoAfinacao::todas) {
        p.mostrarLeiturasCordas(todas);
        EXPECT_EQ(descreverTodas(p), std::vector<std::string>(6, ""));
    }
}

std::string nomeFim(const ::testing::TestParamInfo<Fim>& info) {
    static const char* const nomes[] = {"SaindoDoModo", "TeclaM",         "OutraAfinacao", "OutroDiapasao",
                                        "Assistente",   "EntradaPerdida", "UmTick"};
    return nomes[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Casos, MarcasSomem,
                         ::testing::Values(Fim::saindoDoModo, Fim::teclaM, Fim::outraAfinacao, Fim::outroDiapasao,
                                           Fim::assistente, Fim::entradaPerdida, Fim::umTick),
                         nomeFim);

}  // namespace
