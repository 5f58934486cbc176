/*
 * ListBox is a single-selection QListWidget for 8-bit strings, converted to and from QString on
 * each call. Every row has the height from itemHeight(), enforced by a delegate, and is drawn with
 * a style sheet built from the look colours. All events pass through detail::guardedEvent. Return,
 * Enter and Escape are left to the enclosing form, and a left double click emits doubleClicked
 * with the list as sender.
 */
#include "platform/ui/list_box.h"

#include "platform/ui/event_loops.h"
#include "platform/ui/look.h"
#include "platform/ui/text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace platform::ui {
namespace {

// Keeps the style's width hint for a row but replaces its height with the list's itemHeight(), so
// every row is exactly that tall.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    // The list becomes the delegate's QObject parent and deletes it. The const_cast is there
    // because a parent must be non-const.
    FixedHeightDelegate(const ListBox* list) : QStyledItemDelegate(const_cast<ListBox*>(list)), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(list_->itemHeight());
        return size;
    }

private:
    // The list owns this delegate, so the pointer lives exactly as long as the delegate does.
    const ListBox* list_;
};

// Gives the colour in the "#rrggbb" form that QColor::name produces, for use inside the style
// sheet.
QString css(QRgb colour) { return QColor(colour).name(); }

// Dark well with a brass rim, ivory lines, the buttons' blue for the
// selection and a slim brass scroll bar without arrows. No item padding:
// the whole width is kept for the text.
QString lookStyleSheet() {
    using namespace look;
    // Placeholders: %1 well, %2 text, %3 dark brass, %4 accent, %5 light brass, %6 brass.
    // Zero-size add-line and sub-line controls remove the scroll arrows.
    return QStringLiteral(
               "QListWidget { background-color: %1; color: %2; border: 1px solid %3; outline: 0; }"
               "QListWidget::item { border: none; }"
               "QListWidget::item:selected { background-color: %4; color: #ffffff; }"
               "QScrollBar { background: %1; margin: 0; border: none; }"
               "QScrollBar:vertical { width: 9px; }"
               "QScrollBar:horizontal { height: 9px; }"
               "QScrollBar::handle { border-radius: 3px; }"
               "QScrollBar::handle:vertical { min-height: 20px; margin: 1px 1px 1px 2px;"
               " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %5, stop:0.45 %6, stop:1 %3); }"
               "QScrollBar::handle:horizontal { min-width: 20px; margin: 2px 1px 1px 1px;"
               " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %5, stop:0.45 %6, stop:1 %3); }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(css(kWell), css(kText), css(kBrassDark), css(kAccent), css(kBrassLight), css(kBrass));
}

}  // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    // Uniform sizes let the view take one row's size for all of them, which agrees with the
    // delegate's fixed height.
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this));
    setStyleSheet(lookStyleSheet());
}

void ListBox::setItems(const std::vector<std::string>& items) {
    // Replaces the whole contents; the old items and the selection go with clear().
    clear();
    for (const auto& item : items) addItem(item);
}

void ListBox::addItem(const std::string& item) { QListWidget::addItem(toQString(item)); }

std::vector<std::string> ListBox::items() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i) out.push_back(fromQString(item(i)->text()));
    return out;
}

int ListBox::itemIndex() const {
    const auto selected = selectedItems();
    // Gives -1 when nothing is selected; single selection leaves at most one selected item.
    return selected.isEmpty() ? -1 : row(selected.first());
}

void ListBox::setItemIndex(int index) {
    // An index out of range, such as -1 or count(), clears both the selection and the current row.
    if (index < 0 || index >= count()) {
        clearSelection();
        setCurrentRow(-1);
        return;
    }
    // ClearAndSelect leaves only this row selected, and scrollToItem brings it into view.
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(index));
}

void ListBox::setItemHeight(int pixels) {
    // A zero or negative height falls back to 13. doItemsLayout makes the view ask the delegate
    // for row sizes again.
    itemHeight_ = pixels > 0 ? pixels : 13;
    doItemsLayout();
}

bool ListBox::event(QEvent* event) {
    return detail::guardedEvent([&] { return QListWidget::event(event); });
}

bool ListBox::viewportEvent(QEvent* event) {
    return detail::guardedEvent([&] { return QListWidget::viewportEvent(event); });
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    // The base handler runs first, so selection changes from the double click happen before
    // doubleClicked is emitted.
    if (event->button() == Qt::LeftButton) emit doubleClicked(this);
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Ignoring the key lets it propagate to the parent widget instead of being used by the list.
    case Qt::Key_Escape: event->ignore(); return;  // the form's business
    default: QListWidget::keyPressEvent(event);
    }
}

}  // namespace platform::ui
