// The needle panel when nothing changes: a tick that moves nothing paints
// nothing (the window redraws twenty times a second otherwise, for ever).

#include <QEvent>

#include "tests/tuner/fixture.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "ui_TformPrincipal.h"

using namespace teste_principal;

namespace {

// Counts the paint events of a widget and of every widget inside it.
class ContadorPinturas : public QObject {
public:
    explicit ContadorPinturas(QWidget* raiz) {
        raiz->installEventFilter(this);
        for (QWidget* w : raiz->findChildren<QWidget*>()) w->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++pinturas;
        return false;
    }
    int pinturas = 0;
};

}  // namespace

struct Parado {
    const char* nome;
    double hertz;  // the low E string is selected
    bool afinada;
};

class PonteiroParado : public Principal, public testing::WithParamInterface<Parado> {};

TEST_P(PonteiroParado, TickNaoRepintaNada) {
    const Parado& c = GetParam();
    TformPrincipal& p = mostrar();
    p.timer().setEnabled(false);  // the test ticks by hand
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(microfone.completeBlock(blocoSeno(c.hertz, i * long{TformPrincipal::kTamanhoBuffer})));
        QApplication::processEvents();
    }
    for (int tick = 0; tick < 300; ++tick) {  // until the needle has settled to the last bit
        relogio.advance(0.05);
        p.timerTimer();
    }
    ASSERT_EQ(p.controles().lblCordaAfinada->isVisibleTo(&p), c.afinada);
    QApplication::processEvents();

    ContadorPinturas painel(p.controles().panelDoubleBuffering);
    ContadorPinturas rotulo(p.controles().lblCordaAfinada);
    for (int tick = 0; tick < 20; ++tick) {
        relogio.advance(0.05);
        p.timerTimer();
        QApplication::processEvents();
    }
    EXPECT_EQ(painel.pinturas + rotulo.pinturas, 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, PonteiroParado,
                         testing::Values(Parado{"pinned at -90 by a tone outside the band", 110.0, false},
                                         Parado{"held at the centre, OK yellow, tuned shown", 82.4069, true}),
                         [](const auto& info) { return info.param.afinada ? "NoCentro" : "Encostado"; });
