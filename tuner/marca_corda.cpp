/*
 * Turns one string's reading in cents into a small tag and paints it. conteudo rounds the reading
 * to tenths and picks either the tick or an arrow with unsigned text. The window passes that
 * result to mostrar, which stores it and asks for a repaint only when it differs. paintEvent draws
 * the well from pintarPoco, framed green when in tune and brass otherwise. It then draws either a
 * tick or an arrow followed by the number, centred together in the well.
 */
#include "tuner/marca_corda.h"

#include "platform/ui/look.h"
#include "platform/ui/text.h"
#include "tuner/poco.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace {

constexpr double kRaio = 4.0;
constexpr double kSeta = 7.0;    // the arrow's width; its height is 6
constexpr double kEspaco = 3.0;  // between the arrow and the number

}  // namespace

// The reading is rounded to tenths before the in-tune test, so the test and the printed text
// agree. 1.04 gives 10 tenths, which is within 10, so a tick; 1.06 gives 11, so "1.1" with an up
// arrow; -2.34 gives -23, so "2.3" with a down arrow.
MarcaCorda::Conteudo MarcaCorda::conteudo(double cents) {
    const double decimos = std::round(cents * 10.0);
    if (std::fabs(decimos) <= kAfinadaCents * 10.0) return {};
    char texto[32];
    // The absolute value is printed, so the text never carries a sign; the direction travels only
    // in Sentido.
    std::snprintf(texto, sizeof texto, "%.1f", std::fabs(decimos) / 10.0);
    return {decimos > 0 ? Sentido::acima : Sentido::abaixo, texto};
}

MarcaCorda::MarcaCorda(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(kLargura, kAltura);
}

void MarcaCorda::mostrar(Sentido sentido, const std::string& cents) {
    // Readings that repeat on every tick cause no repaint.
    if (sentido == sentido_ && cents == cents_) return;
    sentido_ = sentido;
    cents_ = cents;
    update();
}

void MarcaCorda::paintEvent(QPaintEvent*) {
    namespace look = platform::ui::look;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The returned outline is reused below as the frame, so the border follows the well's rounded
    // edge exactly.
    const QPainterPath caixa = pintarPoco(p, rect(), kRaio);
    const QRectF fora = caixa.boundingRect();
    // In tune: the readout's green, as under the dial.
    const bool afinada = sentido_ == Sentido::afinada;
    const QColor verde(look::kTuned);
    p.setPen(QPen(afinada ? verde : QColor(look::kBrass), 1.0));
    p.drawPath(caixa);

    const QPointF meio = fora.center();
    // The tick is a short stroke down and a long stroke up around the centre (y grows downward),
    // 10 px wide by 7 px tall.
    if (afinada) {
        QPainterPath tique;
        tique.moveTo(meio + QPointF(-5.0, 0.0));
        tique.lineTo(meio + QPointF(-1.5, 3.5));
        tique.lineTo(meio + QPointF(5.0, -3.5));
        p.setPen(QPen(verde, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tique);
        return;
    }

    QFont fonte(QStringLiteral("Arial"));
    fonte.setPixelSize(10);
    fonte.setBold(true);
    p.setFont(fonte);
    const QString texto = platform::ui::toQString(cents_);
    // The arrow, gap and text are measured as one group so the group can be centred: a 20 px
    // number gives 7 + 3 + 20 = 30, starting 15 px left of centre.
    const double largura = kSeta + kEspaco + QFontMetricsF(fonte).horizontalAdvance(texto);
    const double esquerda = meio.x() - largura / 2.0;
    // The arrow is 6 px tall, so starting 3 px above the centre centres it vertically.
    const double topo = meio.y() - 3.0;
    QPolygonF seta;
    // For acima the base is at the bottom and the apex on top; for abaixo the triangle is flipped.
    if (sentido_ == Sentido::acima)
        seta << QPointF(esquerda, topo + 6.0) << QPointF(esquerda + kSeta, topo + 6.0)
             << QPointF(esquerda + kSeta / 2.0, topo);
    else
        seta << QPointF(esquerda, topo) << QPointF(esquerda + kSeta, topo) << QPointF(esquerda + kSeta / 2.0, topo + 6.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(look::kWarning));
    p.drawPolygon(seta);
    p.setPen(QColor(look::kText));
    // The text box starts after the arrow and gap and spans the well's full height, so
    // AlignVCenter lines the number up with the arrow.
    p.drawText(QRectF(esquerda + kSeta + kEspaco, fora.top(), largura, fora.height()),
               Qt::AlignLeft | Qt::AlignVCenter, texto);
}
