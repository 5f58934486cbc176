#include "platform/ui/progress_bar.h"

#include "platform/ui/look.h"

#include <QLinearGradient>
#include <QPainter>

namespace platform::ui {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setOrientation(Qt::Vertical);
    setTextVisible(false);
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn upright: `across` is the bar's thickness, `along` its length,
    // the fill rising from the bottom. A horizontal bar is the same turned
    // a quarter to the right, so that it fills from the left.
    const bool vertical = orientation() == Qt::Vertical;
    const int across = vertical ? width() : height();
    const int along = vertical ? height() : width();
    if (!vertical) {
        painter.translate(width(), 0);
        painter.rotate(90);
    }

    const QRectF rim(0.5, 0.5, across - 1.0, along - 1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(look::kBrassDark));
    painter.setBrush(QColor(look::kWell));
    painter.drawRoundedRect(rim, 2, 2);
    painter.setRenderHint(QPainter::Antialiasing, false);

    const QRect well(2, 2, across - 4, along - 4);
    if (well.isEmpty()) return;
    const auto heightOf = [&](double fraction) { return static_cast<int>(fraction * well.height() + 0.5); };

    // The last eighth is where the input comes close to clipping.
    const int lastEighth = heightOf(1.0 / 8);
    QColor warning(look::kWarning);
    warning.setAlpha(45);
    painter.fillRect(QRect(well.left(), well.top(), well.width(), lastEighth), warning);

    const double span = static_cast<double>(maximum()) - minimum();
    const double fraction = span > 0 ? (static_cast<double>(value()) - minimum()) / span : 0.0;
    const int filled = heightOf(qBound(0.0, fraction, 1.0));
    if (filled > 0) {
        // The colour belongs to the height, not to the fill: a loud block
        // shows its red tip, a quiet one stays blue.
        QLinearGradient colour(0, well.bottom() + 1, 0, well.top());
        colour.setColorAt(0.0, QColor(look::kAccent));
        colour.setColorAt(0.7, QColor(look::kAccentLight));
        colour.setColorAt(0.85, QColor(look::kBrass));
        colour.setColorAt(1.0, QColor(look::kWarning));
        const QRect fill(well.left(), well.bottom() + 1 - filled, well.width(), filled);
        painter.fillRect(fill, colour);
        QLinearGradient sheen(well.left(), 0, well.right() + 1, 0);
        sheen.setColorAt(0.0, QColor(255, 255, 255, 0));
        sheen.setColorAt(0.35, QColor(255, 255, 255, 70));
        sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.fillRect(fill, sheen);
    }

    // Scale: a tick at each eighth on both edges, the half a little longer;
    // dark over the fill, where brass would vanish in its warm end.
    QColor brass(look::kBrass), dark(look::kWell);
    brass.setAlpha(190);
    dark.setAlpha(150);
    for (int k = 1; k < 8; ++k) {
        const int y = well.bottom() + 1 - heightOf(k / 8.0);
        const int length = k == 4 ? 5 : 3;
        painter.setPen(y > well.bottom() - filled ? dark : brass);
        painter.drawLine(well.left(), y, well.left() + length - 1, y);
        painter.drawLine(well.right() - length + 1, y, well.right(), y);
    }
}

}  // namespace platform::ui
