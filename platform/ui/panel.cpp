/*
 * A QFrame holding a solid background colour and an optional one-pixel bevel, whose palette roles
 * are set to the brass colours. The doubleBuffered switch chooses who fills the background. When
 * it is on, Qt's auto-fill paints from the palette's Window role, which setColor keeps equal to
 * color_. When it is off, the widget is opaque and paintEvent fills color_ itself before QFrame
 * draws the bevel.
 */
#include "platform/ui/panel.h"

#include <QPainter>

#include "platform/ui/look.h"

namespace platform::ui {

Panel::Panel(QWidget* parent) : QFrame(parent) {
    color_ = palette().color(QPalette::Window);
    // Both defaults go through their setters so that the fill attributes, the frame style and the
    // brass palette are set from the start.
    setDoubleBuffered(false);
    setBevel(Bevel::None);
}

void Panel::setBevel(Bevel bevel) {
    bevel_ = bevel;
    switch (bevel) {
    case Bevel::None: setFrameStyle(QFrame::NoFrame); break;
    case Bevel::Lowered: setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    case Bevel::Raised: setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    }
    setLineWidth(1);
    // The bevel in the artwork's brass, not the desktop's white and grey:
    // a lowered one dark at the top left, light at the bottom right.
    QPalette p = palette();
    // QFrame draws a Sunken or Raised panel from these roles, so this gives the bevel its brass
    // light and dark sides.
    for (const auto role : {QPalette::Light, QPalette::Midlight})
        p.setColor(role, QColor::fromRgb(look::kBrass));
    for (const auto role : {QPalette::Dark, QPalette::Mid, QPalette::Shadow})
        p.setColor(role, QColor::fromRgb(look::kBrassDark));
    setPalette(p);
}

void Panel::setColor(const QColor& color) {
    color_ = color;
    QPalette p = palette();
    // The Window role is set too, so the auto-fill path paints the same colour as paintEvent's own
    // fill.
    p.setColor(QPalette::Window, color);
    setPalette(p);
    update();
}

void Panel::setDoubleBuffered(bool on) {
    doubleBuffered_ = on;
    setAutoFillBackground(on);
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    update();
}

void Panel::paintEvent(QPaintEvent* event) {
    // The fill comes before QFrame::paintEvent so that the bevel is drawn on top of it.
    if (!doubleBuffered_) {
        QPainter painter(this);
        painter.fillRect(rect(), color_);
    }
    QFrame::paintEvent(event);
}

}  // namespace platform::ui
