/*
 * Shows a four-part mode switch inside one well. The geometry of each part comes only from parte,
 * which both paintEvent and mousePressEvent call, so drawing and hit testing agree. Part widths
 * depend on the captions set by definirTextos and on the widget's width. definirModo sets the
 * highlighted part, and a left click calls it before notifying the aoEscolher_ callback.
 */
#include "tuner/seletor_modo.h"

#include "platform/ui/look.h"
#include "platform/ui/text.h"
#include "tuner/poco.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Maps part index to mode in caption order; painting and clicking both look a mode up by this
// index.
constexpr ModoAfinacao kModos[SeletorModo::kPartes] = {ModoAfinacao::cordas, ModoAfinacao::automatico,
                                                       ModoAfinacao::cromatico, ModoAfinacao::todas};
constexpr double kRaio = 5.0;

// One font is used for measuring and painting, so the measured widths match the drawn captions.
QFont fonteSeletor() {
    QFont fonte(QStringLiteral("Arial"));
    fonte.setPixelSize(11);
    fonte.setBold(true);
    return fonte;
}

}  // namespace

SeletorModo::SeletorModo(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SeletorModo::definirTextos(const std::array<std::string, kPartes>& textos) {
    // Captions change the part widths, so the whole switch is repainted.
    for (std::size_t i = 0; i < textos.size(); ++i) textos_[i] = platform::ui::toQString(textos[i]);
    update();
}

void SeletorModo::definirModo(ModoAfinacao modo) {
    if (modo == modo_) return;
    modo_ = modo;
    update();
}

double SeletorModo::larguraTexto(int i) const {
    // at() throws for an index outside 0..3.
    return QFontMetricsF(fonteSeletor()).horizontalAdvance(textos_.at(std::size_t(i)));
}

QRectF SeletorModo::parte(int i) const {
    double textos = 0.0;
    for (int k = 0; k < kPartes; ++k) textos += larguraTexto(k);
    // The width left after a 1 px margin on each side and all captions is shared equally. With
    // width 242 and captions 30, 40, 60 and 70, sobra is 10, so part 1 starts at 1 + 30 + 10 = 41
    // and is 50 wide.
    const double sobra = (width() - 2.0 - textos) / kPartes;
    double esquerda = 1.0;
    for (int k = 0; k < i; ++k) esquerda += larguraTexto(k) + sobra;
    return QRectF(esquerda, 1.0, larguraTexto(i) + sobra, height() - 2.0);
}

void SeletorModo::paintEvent(QPaintEvent*) {
    namespace look = platform::ui::look;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath caixa = pintarPoco(p, rect(), kRaio);
    // Clipping to the well keeps the chosen part's fill inside the rounded corners.
    p.setClipPath(caixa);
    p.setFont(fonteSeletor());
    for (int i = 0; i < kPartes; ++i) {
        const QRectF r = parte(i);
        const bool escolhida = kModos[i] == modo_;
        if (escolhida) {
            QLinearGradient azul(r.topLeft(), r.bottomLeft());
            azul.setColorAt(0.0, QColor(look::kAccentLight));
            azul.setColorAt(1.0, QColor(look::kAccent));
            p.fillRect(r, azul);
        }
        // Each part after the first gets a divider on its left edge, 3 px short of the top and
        // bottom.
        if (i > 0) {
            p.setPen(QColor(look::kBrassDark));
            p.drawLine(QPointF(r.left(), r.top() + 3), QPointF(r.left(), r.bottom() - 3));
        }
        p.setPen(escolhida ? QColor(look::kText) : QColor(look::kBrass));
        p.drawText(r, Qt::AlignCenter, textos_[std::size_t(i)]);
    }
    // The clip is lifted before the frame is drawn, because half of the stroke lies outside the
    // path and would otherwise be cut off.
    p.setClipping(false);
    p.setPen(QPen(QColor(look::kBrass), 1.0));
    p.drawPath(caixa);
}

void SeletorModo::mousePressEvent(QMouseEvent* event) {
    // A press on the 1 px margin, which lies outside every part, does nothing.
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < kPartes; ++i)
        if (parte(i).contains(event->position())) {
            // The mode is set before the callback runs, so the callback already sees modo()
            // changed.
            definirModo(kModos[i]);
            if (aoEscolher_) aoEscolher_(kModos[i]);
            return;
        }
}
