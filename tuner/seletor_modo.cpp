#include "tuner/seletor_modo.h"

#include "platform/ui/look.h"
#include "platform/ui/text.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr ModoAfinacao kModos[] = {ModoAfinacao::cordas, ModoAfinacao::automatico, ModoAfinacao::cromatico};
constexpr double kRaio = 5.0;

}  // namespace

SeletorModo::SeletorModo(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SeletorModo::definirTextos(const std::array<std::string, 3>& textos) {
    for (std::size_t i = 0; i < textos.size(); ++i) textos_[i] = platform::ui::toQString(textos[i]);
    update();
}

void SeletorModo::definirModo(ModoAfinacao modo) {
    if (modo == modo_) return;
    modo_ = modo;
    update();
}

QRectF SeletorModo::parte(int i) const {
    const double largura = (width() - 2.0) / 3.0;
    return QRectF(1.0 + i * largura, 1.0, largura, height() - 2.0);
}

void SeletorModo::paintEvent(QPaintEvent*) {
    namespace look = platform::ui::look;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF fora = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath caixa;
    caixa.addRoundedRect(fora, kRaio, kRaio);
    p.fillPath(caixa, QColor(look::kWell));
    p.setClipPath(caixa);
    QFont fonte(QStringLiteral("Arial"));
    fonte.setPixelSize(11);
    fonte.setBold(true);
    p.setFont(fonte);
    for (int i = 0; i < 3; ++i) {
        const QRectF r = parte(i);
        const bool escolhida = kModos[i] == modo_;
        if (escolhida) {
            QLinearGradient azul(r.topLeft(), r.bottomLeft());
            azul.setColorAt(0.0, QColor(look::kAccentLight));
            azul.setColorAt(1.0, QColor(look::kAccent));
            p.fillRect(r, azul);
        }
        if (i > 0) {
            p.setPen(QColor(look::kBrassDark));
            p.drawLine(QPointF(r.left(), r.top() + 3), QPointF(r.left(), r.bottom() - 3));
        }
        p.setPen(escolhida ? QColor(look::kText) : QColor(look::kBrass));
        p.drawText(r, Qt::AlignCenter, textos_[std::size_t(i)]);
    }
    p.setClipping(false);
    p.setPen(QPen(QColor(look::kBrass), 1.0));
    p.drawPath(caixa);
}

void SeletorModo::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < 3; ++i)
        if (parte(i).contains(event->position())) {
            definirModo(kModos[i]);
            if (aoEscolher_) aoEscolher_(kModos[i]);
            return;
        }
}
