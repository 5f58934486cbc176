#pragma once
// The dark, rounded well that the mode switch and the strings' tags are
// drawn in, so that both sit on the wooden picture alike.

#include "platform/ui/look.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

// Fills the well over `area` (half a pixel in, so its edge falls on whole
// pixels) and gives back its outline, for a border or a clip.
inline QPainterPath pintarPoco(QPainter& p, const QRect& area, double raio) {
    const QRectF fora = QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath caixa;
    caixa.addRoundedRect(fora, raio, raio);
    p.fillPath(caixa, QColor(platform::ui::look::kWell));
    return caixa;
}
