/*
 * Shows a picture and acts as a button. The source pictures (picture_, an optional double-density
 * picture2x_ and an SVG path source_) are turned into shown_ and shown2x_ by refreshShown, which
 * applies the transparency mask. paintEvent takes its pixmap from shownPixmap, which re-renders an
 * SVG when the device pixel ratio has changed. Mouse and key input become the mouseDown, mouseUp,
 * clicked and doubleClicked signals, with clickPending_ tracking a left press; QPointer checks
 * guard against slots that delete the control. bindPictureButton swaps in other controls' pictures
 * on press and release.
 */
#include "platform/ui/picture_control.h"

#include "platform/ui/event_loops.h"
#include "platform/ui/look.h"
#include "platform/ui/picture_convert.h"
#include "platform/ui/text.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

namespace platform::ui {

PictureControl::PictureControl(QWidget* parent) : QWidget(parent) {}

void PictureControl::setPicture(const QPixmap& picture) {
    // Clearing source_ keeps shownPixmap from re-rendering an older SVG over this picture.
    source_.clear();
    picture_ = picture;
    picture2x_ = QPixmap();
    refreshShown();
}

void PictureControl::setPictureFile(const QString& path) {
    // Only a ".svg" path (in any case) is kept as a source; any other file loads as a pixmap, and
    // a failed load leaves it null.
    if (!path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        setPicture(QPixmap(path));
        return;
    }
    source_ = path;
    picture2x_ = QPixmap();
    renderSource();
}

void PictureControl::renderSource() {
    QSvgRenderer renderer(source_);
    // The ratio is recorded so that shownPixmap can notice a later change and render again.
    const qreal ratio = devicePixelRatioF();
    renderedRatio_ = ratio;
    picture_ = QPixmap();
    if (renderer.isValid() && !renderer.defaultSize().isEmpty()) {
        // The image is in device pixels: a 24x24 SVG at ratio 1.5 becomes 36x36, and
        // setDevicePixelRatio makes it 24x24 logical. An invalid SVG, or one with an empty default
        // size, leaves picture_ null.
        QImage image(renderer.defaultSize() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        image.setDevicePixelRatio(ratio);
        picture_ = QPixmap::fromImage(image);
    }
    refreshShown();
}

void PictureControl::assignPicture(const PictureControl& other) {
    // refreshShown rebuilds the shown pixmaps with this control's own transparent_ setting, not
    // the other control's.
    picture_ = other.picture_;
    picture2x_ = other.picture2x_;
    source_ = other.source_;
    renderedRatio_ = other.renderedRatio_;
    refreshShown();
}

const QPixmap& PictureControl::shownPixmap() {
    // Rendered before the window knew its screen, or moved to another one.
    if (!source_.isEmpty() && devicePixelRatioF() != renderedRatio_) renderSource();
    // The double-density pixmap is used only on a scaled screen; at ratio 1 shown_ is drawn.
    if (!shown2x_.isNull() && devicePixelRatioF() > 1.0) return shown2x_;
    return shown_;
}

void PictureControl::setPicture(const Picture* picture) {
    // setPicture(QPixmap) clears picture2x_, so the double-density drawing has to be set after it.
    setPicture(picture ? toPixmap(*picture) : QPixmap());
    if (picture && picture->doubleDensity) {
        picture2x_ = toPixmap(*picture->doubleDensity);
        // Ratio 2 makes it draw at the same logical size as picture_.
        picture2x_.setDevicePixelRatio(2.0);
        refreshShown();
    }
}

void PictureControl::setCenter(bool on) {
    center_ = on;
    update();
}

void PictureControl::setStretch(bool on) {
    stretch_ = on;
    update();
}

void PictureControl::setTransparent(bool on) {
    transparent_ = on;
    refreshShown();
}

void PictureControl::setHint(const std::string& hint) { setToolTip(toQString(hint)); }

void PictureControl::setHandCursor(bool on) {
    if (on)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void PictureControl::refreshShown() {
    const auto masked = [this](const QPixmap& picture) {
        QPixmap shown = picture;
        if (transparent_ && !picture.isNull() && !picture.hasAlphaChannel()) {
            const QImage image = picture.toImage();
            // The colour of the bottom-left pixel becomes transparent everywhere it occurs.
            // Pixmaps that already have an alpha channel are left as they are.
            const QColor key = image.pixelColor(0, image.height() - 1);
            shown.setMask(picture.createMaskFromColor(key, Qt::MaskInColor));
        }
        return shown;
    };
    shown_ = masked(picture_);
    shown2x_ = masked(picture2x_);
    update();
}

void PictureControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPicture(painter, shownPixmap());
    if (!hasFocus()) return;
    // Over the picture, so the ring shows on any of them.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgb(look::kText), 2.0));
    painter.setBrush(Qt::NoBrush);
    // The ring is inset by 1 pixel so that the 2-pixel pen stays inside the widget.
    const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Round buttons get a circle, wide ones the corners of their drawing.
    const qreal radius = width() == height() ? ring.width() / 2.0 : 4.0;
    painter.drawRoundedRect(ring, radius, radius);
}

void PictureControl::paintPicture(QPainter& painter, const QPixmap& shown) {
    if (shown.isNull()) return;
    // A bitmap on a scaled desktop is enlarged: smoothly, not in blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (stretch_) {
        // Stretch wins over center when both are set.
        painter.drawPixmap(rect(), shown);
    } else if (center_) {
        // Centring works in logical pixels: a 36x36 pixmap at ratio 1.5 counts as 24x24.
        const QSize size = shown.deviceIndependentSize().toSize();
        painter.drawPixmap(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), shown);
    } else {
        painter.drawPixmap(QPoint(0, 0), shown);
    }
}

bool PictureControl::event(QEvent* event) {
    return detail::guardedEvent([&] { return QWidget::event(event); });
}

void PictureControl::setFocusable(bool on) {
    // TabFocus only, so a mouse click never gives the control focus.
    setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
    if (!on && hasFocus()) clearFocus();
}

void PictureControl::click() {
    // A slot on mouseDown may delete the control, so self is checked before each further emit.
    QPointer<PictureControl> self(this);
    const QPoint middle = rect().center();
    emit mouseDown(this, Qt::LeftButton, middle);
    if (self) emit mouseUp(this, Qt::LeftButton, middle);
    if (self) emit clicked(this);
}

void PictureControl::keyPressEvent(QKeyEvent* event) {
    const int k = event->key();
    // Auto-repeats are ignored, so a key held down clicks once.
    if (hasFocus() && !event->isAutoRepeat() &&
        (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space)) {
        click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PictureControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Focus changes repaint the control so the ring appears or disappears.
    update();
}

void PictureControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void PictureControl::mousePressEvent(QMouseEvent* event) {
    // Only a left press can become a click; every button still emits mouseDown.
    if (event->button() == Qt::LeftButton) clickPending_ = true;
    emit mouseDown(this, event->button(), event->position().toPoint());
}

void PictureControl::mouseDoubleClickEvent(QMouseEvent* event) {
    QPointer<PictureControl> self(this);
    if (event->button() == Qt::LeftButton) {
        // The second press of a double click clears the pending click, so its release gives
        // mouseUp but not clicked.
        clickPending_ = false;
        emit doubleClicked(this);
        if (!self) return;
    }
    emit mouseDown(this, event->button(), event->position().toPoint());
}

void PictureControl::mouseReleaseEvent(QMouseEvent* event) {
    QPointer<PictureControl> self(this);
    const QPoint pos = event->position().toPoint();
    // A click needs a pending left press and a release inside the rectangle, so dragging off the
    // control cancels it.
    const bool click = event->button() == Qt::LeftButton && clickPending_ && rect().contains(pos);
    if (event->button() == Qt::LeftButton) clickPending_ = false;
    emit mouseUp(this, event->button(), pos);
    if (click && self) emit clicked(this);
}

void bindPictureButton(PictureControl* button, const PictureControl* normal, const PictureControl* pressed) {
    // QPointer holders: if either picture holder is destroyed, press or release leaves the
    // button's picture as it is. The button is the connection context, so both connections end
    // with the button.
    QPointer<const PictureControl> n(normal), p(pressed);
    QObject::connect(button, &PictureControl::mouseDown, button, [button, p](PictureControl*, Qt::MouseButton, QPoint) {
        if (p) button->assignPicture(*p);
    });
    QObject::connect(button, &PictureControl::mouseUp, button, [button, n](PictureControl*, Qt::MouseButton, QPoint) {
        if (n) button->assignPicture(*n);
    });
}

}  // namespace platform::ui
