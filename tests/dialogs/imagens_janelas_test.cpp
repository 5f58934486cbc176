// The windows as they look with the shipped languages and tunings file:
// every picture in place, every line of the chooser whole, and each
// assistant page and the chooser saved as PNG (build dir, dialogs-png/) for
// a look.
#include <gtest/gtest.h>

#include <QComboBox>

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPaintEngine>

#include <climits>
#include <filesystem>
#include <set>
#include <string>

#include "dialogs/form_afinacoes.h"
#include "dialogs/form_editor_afinacao.h"
#include "dialogs/form_assistente.h"
#include "platform/ui/capture.h"
#include "platform/ui/label.h"
#include "platform/ui/list_box.h"
#include "platform/ui/page_control.h"
#include "platform/ui/picture_control.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/text.h"
#include "platform/wavein/stepped_device.h"
#include "tests/dialogs/fixture.h"
#include "tunings/afinacao.h"
#include "tunings/gerenciador_afinacoes.h"
#include "tunings/xml_afinacao_parser.h"

namespace {

// The shipped tunings file, its names in `idioma`.
struct CatalogoDistribuido {
    explicit CatalogoDistribuido(const GerenciadorIdiomas& idioma)
        : leitor([&idioma](const std::string& s, const std::string& k) { return idioma.obterTexto(s, k); }),
          catalogo(leitor, std::filesystem::path(QUINDRAL_APP_DIR) / "Afinacoes.xml") {
        catalogo.carregar();
    }
    XMLAfinacaoParser leitor;
    GerenciadorAfinacoes catalogo;
};

// A surface that keeps only the texts painted on it, as the style hands
// them to the painter: a line that did not fit arrives cut, with its ellipsis.
class TextosPintados : public QPaintDevice {
public:
    explicit TextosPintados(QSize tamanho) : tamanho_(tamanho) {}
    QPaintEngine* paintEngine() const override { return &motor_; }
    const std::vector<QString>& textos() const { return motor_.textos; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return tamanho_.width();
        case PdmHeight: return tamanho_.height();
        case PdmWidthMM: return tamanho_.width() * 254 / 960;
        case PdmHeightMM: return tamanho_.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    struct Motor : QPaintEngine {
        Motor() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { textos.push_back(item.text()); }
        std::vector<QString> textos;
    };
    mutable Motor motor_;
    QSize tamanho_;
};

class ImagensJanelas : public teste_dialogos::Fixture, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(ImagensJanelas, EveryPictureIsInPlace) {
    // (file name, language name)
    const auto idioma = teste_dialogos::idiomaDistribuido(GetParam().second);
    const std::filesystem::path pasta = QUINDRAL_DIALOGS_PNG_DIR;
    std::filesystem::create_directories(pasta);
    const std::string nome = GetParam().first;

    platform::wavein::SteppedDevice dispositivo;
    TformAssistente assistente(*idioma, [](int) {});
    assistente.show();
    for (const char* controle : {"imagemRodape", "imgMicrofone", "btnFechar", "btnAnterior", "btnProximo",
                                 "btnConfiguracoes", "imagemBackGround0", "imagemBackGround4"}) {
        auto* c = assistente.findChild<platform::ui::PictureControl*>(controle);
        ASSERT_NE(c, nullptr) << controle;
        EXPECT_TRUE(c->hasPicture()) << controle;
    }
    assistente.medidorVolume()->setPosition(3000);  // to see the meter
    for (int p = 0; p < TformAssistente::QuantidadePaginas; ++p) {
        assistente.paginas()->setActivePageIndex(p);
        EXPECT_TRUE(platform::ui::saveWindowPng(&assistente, pasta / ("assistente-" + nome + "-" + std::to_string(p) + ".png")));
    }
    assistente.closeForm();

    CatalogoDistribuido distribuido(*idioma);
    distribuido.catalogo.selecionarAfinacao(1);
    TformAfinacoes afinacoes(*idioma, distribuido.catalogo, [] {});
    afinacoes.show();
    for (auto* c : {afinacoes.imgFundo(), afinacoes.btnOk(), afinacoes.btnCancelar(), afinacoes.btnNova(),
                    afinacoes.btnEditar(), afinacoes.btnExcluir()})
        EXPECT_TRUE(c->hasPicture());
    EXPECT_GT(afinacoes.listaAfinacoes()->count(), 0);
    EXPECT_TRUE(platform::ui::saveWindowPng(&afinacoes, pasta / ("afinacoes-" + nome + ".png")));
    afinacoes.closeForm();

    // The editor on a sweetened five-string tuning, one note typed wrong.
    TformEditorAfinacao editor(*idioma, {});
    const Afinacao doce = Afinacao::criar("Bass", "Sweet", {23, 28, 33, 38, 43}, {0.0, -2.0, 0.0, 0.0, 3.5});
    editor.iniciar(&doce);
    editor.cmbNota(2)->setEditText("H1");
    editor.show();
    for (auto* c : {editor.btnOk(), editor.btnCancelar(), editor.imgInstrumento()}) EXPECT_TRUE(c->hasPicture());
    EXPECT_FALSE(editor.lblErroNota(2)->caption().empty());
    EXPECT_TRUE(platform::ui::saveWindowPng(&editor, pasta / ("editor-" + nome + ".png")));
    editor.closeForm();
}

// A player sees the whole tuning he is choosing: every line of the shipped
// tunings file is painted uncut, in the list's own font, at its own width
// less its rim, scroll bar and text margins.
TEST_P(ImagensJanelas, EveryShippedTuningLineIsPaintedWhole) {
    const auto idioma = teste_dialogos::idiomaDistribuido(GetParam().second);
    CatalogoDistribuido distribuido(*idioma);
    TformAfinacoes afinacoes(*idioma, distribuido.catalogo, [] {});
    afinacoes.show();
    platform::ui::ListBox* lista = afinacoes.listaAfinacoes();
    ASSERT_EQ(lista->count(), distribuido.catalogo.obterQuantidade());

    // Scrolled to each line in turn, so every one is painted at least once.
    std::set<QString> pintados;
    for (int linha = 0; linha < lista->count(); ++linha) {
        lista->scrollToItem(lista->item(linha));
        TextosPintados superficie(lista->size());
        lista->render(&superficie);
        pintados.insert(superficie.textos().begin(), superficie.textos().end());
    }
    const QFontMetrics medida(lista->font());
    for (int linha = 0; linha < lista->count(); ++linha) {
        const QString texto = lista->item(linha)->text();
        EXPECT_TRUE(pintados.count(texto)) << platform::ui::fromQString(texto) << ": " << medida.horizontalAdvance(texto)
                                           << " px, list viewport " << lista->viewport()->width() << " px";
    }
    afinacoes.closeForm();
}

INSTANTIATE_TEST_SUITE_P(Idiomas, ImagensJanelas, ::testing::Values(std::pair{"English", "English"},
                                                           std::pair{"Portugues", "Portugu\xEAs (Brasil)"},
                                                           std::pair{"Espanol", "Espa\xF1ol"}),
                         [](const auto& info) { return std::string(info.param.first); });

}  // namespace
