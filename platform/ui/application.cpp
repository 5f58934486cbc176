/*
 * Keeps the process-wide application state in one leaked State object and wraps QApplication so
 * that exceptions escaping event handlers are reported instead of ending the loop. initialize
 * creates the Qt application once. run, modal forms and message boxes each run a nested QEventLoop
 * through execTerminable, which records every running loop so that requestTerminate can exit all
 * of them together. Message boxes and questions check for a pending termination first, then the
 * test hooks, and only then show a real box; without an application a message goes to stderr and a
 * question answers false. The title is copied onto the main window's icon text whenever either one
 * changes.
 */
#include "platform/ui/application.h"

#include "platform/core/exception_description.h"
#include "platform/ui/event_loops.h"
#include "platform/ui/fonts.h"
#include "platform/ui/form.h"
#include "platform/ui/keys.h"
#include "platform/ui/text.h"
#include "platform/ui/window_titles.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace platform::ui {
namespace {

// An empty message gives the class name alone; "EJPEG" and "bad header" give "EJPEG bad header".
std::string joined(const std::string& className, const std::string& message) {
    return message.empty() ? className : className + " " + message;
}

// Catches what escapes an event handler, reports it and lets the loop go on;
// also gives key-preview forms the first look at key presses.
class Application : public QApplication {
public:
    Application(int& argc, char** argv) : QApplication(argc, argv) {}

    // Key presses aimed at a key-preview form are offered to the form before Qt delivers them.
    // Returning true after a caught exception marks the event handled, so Qt does not pass it on.
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            if (event->type() == QEvent::KeyPress && receiver->isWidgetType()) {
                if (previewKey(static_cast<QWidget*>(receiver), static_cast<QKeyEvent*>(event)))
                    return true;
            }
            const bool handled = QApplication::notify(receiver, event);
            afterDelivery(receiver, event);
            return handled;
        } catch (...) {
            // Last resort, for handlers on Qt's own widgets; ours catch earlier.
            detail::reportCurrentException();
        }
        return true;
    }

private:
    // dispatchKeyDown takes the key by reference, so the form's handler consumes a press by
    // setting it to 0; answering true then keeps Qt from delivering the press to the focused
    // control. Presses without a virtual key code (0) are never previewed.
    static bool previewKey(QWidget* receiver, QKeyEvent* event) {
        auto* form = qobject_cast<Form*>(receiver->window());
        if (!form || !form->keyPreview()) return false;
        int key = virtualKey(*event);
        if (key == 0) return false;
        form->dispatchKeyDown(key, event->modifiers());
        return key == 0;  // the form consumed it
    }

    // Qt writes a window's title to the window system while it creates the
    // window (before the show event) and whenever the title changes.
    static void afterDelivery(QObject* receiver, QEvent* event) {
        // Runs after Qt's own handling, so it sees the title Qt has just written; only top-level
        // windows are passed on.
        if (event->type() != QEvent::Show && event->type() != QEvent::WindowTitleChange) return;
        if (!receiver->isWidgetType()) return;
        auto* widget = static_cast<QWidget*>(receiver);
        if (widget->isWindow()) detail::keepEmptyTitleEmpty(widget->windowHandle());
    }
};

// loops holds the running nested event loops, innermost last; taggedBoxes uses QPointer so that a
// box destroyed elsewhere reads as null instead of dangling.
struct State {
    std::unique_ptr<Application> app;  // never destroyed: lives with the process
    int argc = 0;
    std::vector<std::string> args;
    std::vector<char*> argv;
    std::string title;
    QPointer<QWidget> mainWindow;
    bool terminate = false;
    std::vector<QEventLoop*> loops;
    MessageBoxHook messageHook;
    QuestionHook questionHook;
    DismissHook dismissHook;
    std::vector<std::pair<std::string, QPointer<QMessageBox>>> taggedBoxes;  // open, with a tag
    std::optional<int> dpiOverride;
};

State& state() {
    static State* s = new State;  // leaked on purpose: Qt objects outlive static destruction
    return *s;
}

}  // namespace

void initialize(int& argc, char** argv) {
    State& s = state();
    // Later calls keep the first application and its arguments.
    if (s.app) return;
    // Qt keeps references to argc and argv for the application's lifetime, so both are copied into
    // State. argv points into the strings of args, which never change afterwards, and it ends with
    // a null entry.
    for (int i = 0; i < argc; ++i) s.args.emplace_back(argv[i]);
    for (auto& a : s.args) s.argv.push_back(a.data());
    s.argv.push_back(nullptr);
    s.argc = argc;
    s.app.reset(new Application(s.argc, s.argv.data()));
    // Our loops end on the terminate request, not on Qt's "last window closed".
    QApplication::setQuitOnLastWindowClosed(false);
    installFontSubstitutions();
}

bool initialized() { return static_cast<bool>(state().app); }

namespace {

// The application's title goes to its main window's icon name: what X11
// shows for the minimised window and in task lists that use it. Qt's display
// name would instead be appended to every window's title.
void showTitleOnMainWindow() {
    State& s = state();
    if (s.mainWindow) s.mainWindow->setWindowIconText(toQString(s.title));
}

}  // namespace

void setTitle(const std::string& title) {
    state().title = title;
    showTitleOnMainWindow();
}

std::string title() { return state().title; }

void setMainWindow(QWidget* window) {
    state().mainWindow = window;
    showTitleOnMainWindow();
}

QWidget* mainWindow() { return state().mainWindow.data(); }

// Shows the main window only if it is hidden, then blocks until requestTerminate exits the loop;
// closing the main window makes that request through Form::closeEvent. Returns 0 in every case.
int run() {
    State& s = state();
    if (s.terminate || !s.app) return 0;
    if (s.mainWindow && !s.mainWindow->isVisible()) s.mainWindow->show();
    QEventLoop loop;
    detail::execTerminable(loop);
    return 0;
}

void requestTerminate() {
    State& s = state();
    s.terminate = true;
    // Exits every registered loop. Each exec returns only when control gets back to it, so nested
    // loops unwind from the inside out: a message box opened from a modal form opened from run
    // ends all three.
    for (QEventLoop* loop : s.loops) loop->exit(0);
}

bool terminateRequested() { return state().terminate; }

void resetTerminateForTests() { state().terminate = false; }

void minimize() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->showMinimized();
}

void showMessage(const std::string& text, const std::string& title) { showPassingMessage(text, title, std::string()); }

void dismissMessages(const std::string& tag) {
    State& s = state();
    if (s.dismissHook) s.dismissHook(tag);
    for (auto& [boxTag, box] : s.taggedBoxes)
        if (boxTag == tag && box) box->done(QMessageBox::Ok);
}

void setDismissHookForTests(DismissHook hook) { state().dismissHook = std::move(hook); }

// The box ends through OK, through dismissMessages or through a termination request, and each of
// these ends the local loop. The tag is registered only while that loop runs.
void showPassingMessage(const std::string& text, const std::string& title, const std::string& tag) {
    State& s = state();
    if (s.terminate) return;
    if (s.messageHook) {
        s.messageHook(text, title);
        return;
    }
    if (!s.app) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, toQString(title), toQString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, [&loop] { loop.exit(0); });
    if (!tag.empty()) s.taggedBoxes.emplace_back(tag, QPointer<QMessageBox>(&box));
    box.show();
    detail::execTerminable(loop);
    // Removes this box's entry, along with any entry whose QPointer has already gone null.
    std::erase_if(s.taggedBoxes, [&box](const auto& open) { return open.second == &box || !open.second; });
}

// Closing the box or pressing Escape counts as the no button, because that button is the escape
// button.
bool askQuestion(const std::string& text, const std::string& title, const std::string& yes, const std::string& no) {
    State& s = state();
    if (s.terminate) return false;
    if (s.questionHook) return s.questionHook(text, title);
    if (!s.app) return false;
    QMessageBox box(QMessageBox::NoIcon, toQString(title), toQString(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    QPushButton* sim = box.addButton(toQString(yes), QMessageBox::YesRole);
    QPushButton* nao = box.addButton(toQString(no), QMessageBox::NoRole);
    box.setDefaultButton(nao);
    box.setEscapeButton(nao);
    box.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, [&loop] { loop.exit(0); });
    box.show();
    // When termination was already pending the loop never runs and the answer is no; a loop ended
    // by requestTerminate leaves clickedButton null, which also answers no.
    if (!detail::execTerminable(loop)) return false;
    return box.clickedButton() == sim;
}

int screenPixelsPerInch() {
    State& s = state();
    if (s.dpiOverride) return *s.dpiOverride;
    // Logical DPI is rounded to the nearest integer, so 119.6 gives 120; without an application or
    // a screen the answer is 96.
    QScreen* screen = s.app ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen) return 96;
    return static_cast<int>(std::lround(screen->logicalDotsPerInch()));
}

void setMessageBoxHookForTests(MessageBoxHook hook) { state().messageHook = std::move(hook); }

void setQuestionHookForTests(QuestionHook hook) { state().questionHook = std::move(hook); }

void setScreenPixelsPerInchForTests(std::optional<int> dpi) { state().dpiOverride = dpi; }

namespace detail {

// Relies on std::current_exception, so it only makes sense inside a catch block, as in notify. An
// exception of unknown type becomes "Unknown exception", and the box is titled with the
// application title, or "Error" when that title is empty.
void reportCurrentException() {
    const std::optional<ExceptionDescription> failure = describeException(std::current_exception());
    const std::string text = failure ? joined(failure->className, failure->message) : "Unknown exception";
    const std::string caption = platform::ui::title();
    showMessage(text, caption.empty() ? std::string("Error") : caption);
}

// Answers false without running the loop when termination is already pending, and callers treat
// that as cancelled. Otherwise it registers the loop for requestTerminate, runs it, unregisters it
// and answers true.
bool execTerminable(QEventLoop& loop) {
    State& s = state();
    if (s.terminate) return false;
    s.loops.push_back(&loop);
    loop.exec(QEventLoop::DialogExec);
    // Removed by address; the entry is still present because only this function removes entries.
    s.loops.erase(std::find(s.loops.begin(), s.loops.end(), &loop));
    return true;
}

}  // namespace detail
}  // namespace platform::ui
