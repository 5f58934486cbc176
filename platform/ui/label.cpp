/*
 * Keeps a label's text with LF line breaks, converting CR LF captions on the way in and out. Each
 * change to the text, font, word wrap or auto-size re-measures the text through textSize, and
 * adjustBounds resizes the widget to fit when auto-size is on. Setters that only change the look
 * just schedule a repaint, and paintEvent draws the text from the top edge with the horizontal
 * alignment.
 */
#include "platform/ui/label.h"

#include "platform/ui/fonts.h"
#include "platform/ui/text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace platform::ui {

Label::Label(QWidget* parent) : QWidget(parent) {
    color_ = palette().color(QPalette::Window);
}

void Label::setCaption(const std::string& caption) { setText(toDisplayText(caption)); }

std::string Label::caption() const {
    QString t = text_;
    // Gives back the caption's CR LF breaks, so "a\nb" returns as "a\r\nb".
    t.replace(QChar('\n'), QStringLiteral("\r\n"));
    return fromQString(t);
}

void Label::setText(const QString& text) {
    QString t = text;
    // CR LF is replaced before lone CRs are; in the other order "\r\n" would become two line
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    // Compared after the conversion, so "a\r\nb" over "a\nb" counts as unchanged and neither
    // re-measures nor repaints.
    if (t == text_) return;
    text_ = t;
    adjustBounds();
    update();
}

void Label::setAlignment(Qt::Alignment alignment) {
    // Only the horizontal bits are kept; a value with only vertical bits leaves none and falls
    // back to left.
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    if (!alignment_) alignment_ = Qt::AlignLeft;
    update();
}

void Label::setAutoSize(bool on) {
    autoSize_ = on;
    adjustBounds();
}

void Label::setTransparent(bool on) {
    transparent_ = on;
    update();
}

void Label::setWordWrap(bool on) {
    if (wordWrap_ == on) return;
    wordWrap_ = on;
    adjustBounds();
    update();
}

void Label::setFontColor(const QColor& color) {
    if (color == fontColor_) return;  // the needle's tick sets it 20 times a second
    fontColor_ = color;
    update();
}

void Label::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void Label::setFontPixelSize(int pixels) {
    platform::ui::setFontPixelSize(*this, pixels);  // changeEvent adjusts the bounds
}

// An empty caption is measured as one space, so an auto-sized empty label keeps one line's height
// instead of collapsing to zero.
QString Label::measuredText() const { return text_.isEmpty() ? QStringLiteral(" ") : text_; }

QSize Label::textSize() const {
    const QFontMetrics fm(font());
    const QString t = measuredText();
    if (wordWrap_) {
        // With word wrap, the text is laid out at the current width (at least 1) and only the
        // height follows it.
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(width(), 1), INT_MAX / 2),
                                        int(alignment_) | Qt::AlignTop | Qt::TextWordWrap, t);
        return {width(), r.height()};
    }
    const QStringList lines = t.split(QChar('\n'));
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
    // Without wrap, "ab\ncdef" measures as the advance of "cdef" by two font heights.
    return {widest, fm.height() * static_cast<int>(lines.size())};
}

void Label::adjustBounds() {
    if (!autoSize_) return;
    const QSize size = textSize();
    int left = x();
    // A right-aligned label keeps its right edge: at x 100 and width 50, a new width of 30 puts
    // the left edge at 120.
    if ((alignment_ & Qt::AlignRight) && !wordWrap_) left = x() + width() - size.width();
    setGeometry(left, y(), size.width(), size.height());
}

void Label::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // setFontPixelSize and setFont both arrive here, which is why they need no resize of their
    // own.
    if (event->type() == QEvent::FontChange) {
        adjustBounds();
        update();
    }
}

void Label::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!transparent_) painter.fillRect(rect(), color_);
    painter.setFont(font());
    painter.setPen(fontColor_);
    int flags = int(alignment_) | Qt::AlignTop;
    if (wordWrap_) flags |= Qt::TextWordWrap;
    painter.drawText(rect(), flags, text_);
}

}  // namespace platform::ui
