#pragma once
// A smooth progress bar (no text), vertical by default, filling from the
// bottom (from the left when horizontal); position is clamped to the range.
// Drawn as a meter in the windows' colours (look.h): a dark well with a
// brass rim, the fill blue and warming to red in its last eighth, and a
// scale of one tick per eighth of the range.
//
// In .ui files: class platform::ui::ProgressBar, header
// "platform/ui/progress_bar.h", base QProgressBar; minimum, maximum,
// value (the position), orientation.

#include <QProgressBar>

namespace platform::ui {

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    int position() const { return value(); }
    void setPosition(int position) { setValue(qBound(minimum(), position, maximum())); }
    void setRange(int minimum, int maximum) { QProgressBar::setRange(minimum, maximum); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace platform::ui
