// Window titles as the window system sees them: this test runs on its own X
// server with Qt's xcb platform and reads the properties of the real X
// windows, where Qt would append a display name to titles or put the
// program's name in place of an empty one.

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/text.h"
#include "tests/support/virtual_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The raw value of a property of `widget`'s X window. Asked on Qt's own
// connection, so every request Qt made before is answered first.
std::string property(QWidget* widget, const char* name) {
    xcb_connection_t* c = connection();
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, static_cast<xcb_window_t>(widget->winId()), atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE},
                         XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr);
    std::string value;
    if (reply)
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    std::free(atom);
    return value;
}

struct Titles {
    std::string wmName, netWmName;  // both as UTF-8
    bool operator==(const Titles&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Titles& t) {
    return out << "WM_NAME \"" << t.wmName << "\", _NET_WM_NAME \"" << t.netWmName << "\"";
}

Titles titlesOf(QWidget* window) {
    return {QString::fromLatin1(property(window, "WM_NAME")).toStdString(), property(window, "_NET_WM_NAME")};
}

// What a window titled `title` (8-bit text) must show in both properties.
Titles exactly(const std::string& title) {
    const std::string utf8 = platform::ui::toQString(title).toStdString();
    return {utf8, utf8};
}

// A shown main window and an application title, as while the program runs:
// the state in which Qt's display name used to decorate every other title.
class X11Titles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(connection(), nullptr) << "not on the xcb platform";
        platform::ui::resetTerminateForTests();
        platform::ui::setTitle("Zelmora Quindral");
        mainForm.resize(120, 80);
        mainForm.setCaption("Zelmora Quindral 2.0");
        mainForm.setAsMainWindow();
        mainForm.show();
    }
    void TearDown() override {
        mainForm.hide();
        platform::ui::setMainWindow(nullptr);
        platform::ui::setTitle("");
    }
    platform::ui::Form mainForm;
};

TEST_F(X11Titles, FormsShowExactlyTheirCaption) {
    struct Case {
        const char* description;
        platform::ui::FormBorder border;
        const char* captionBeforeShow;
        const char* captionWhileShown;
    };
    const Case cases[] = {
        {"assistant", platform::ui::FormBorder::None, "Zelmora Quindral - Assistente", nullptr},
        {"8-bit caption", platform::ui::FormBorder::Dialog, "Aten\xE7\xE3o", nullptr},
        {"tool window without caption", platform::ui::FormBorder::ToolWindow, "", nullptr},
        {"caption emptied while shown", platform::ui::FormBorder::ToolWindow, "x", ""},
        {"caption set while shown", platform::ui::FormBorder::None, "", "Zelmora Quindral - Afina\xE7\xF5" "es"},
    };
    EXPECT_EQ(titlesOf(&mainForm), exactly("Zelmora Quindral 2.0"));
    for (const auto& c : cases) {
        platform::ui::Form form(nullptr, c.border);
        form.resize(100, 60);
        form.setCaption(c.captionBeforeShow);
        form.show();
        if (c.captionWhileShown) form.setCaption(c.captionWhileShown);
        QApplication::processEvents();
        EXPECT_EQ(titlesOf(&form), exactly(form.caption())) << c.description;
    }
}

TEST_F(X11Titles, MessageBoxesShowExactlyTheirTitle) {
    for (const char* title : {"Attention", "Aten\xE7\xE3o", "Internationalization", ""}) {
        Titles seen;
        bool shown = false;
        QTimer::singleShot(0, qApp, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                shown = true;
                seen = titlesOf(box);
                box->buttons().front()->click();
            }
        });
        platform::ui::showMessage("text", title);
        ASSERT_TRUE(shown) << title;
        EXPECT_EQ(seen, exactly(title));
    }
}

// The application title is the main window's icon name, never its title.
TEST_F(X11Titles, TheApplicationTitleNamesTheMainWindowsIcon) {
    EXPECT_EQ(property(&mainForm, "_NET_WM_ICON_NAME"), "Zelmora Quindral");
    platform::ui::setTitle("Quindral");
    mainForm.setCaption("");
    QApplication::processEvents();
    EXPECT_EQ(property(&mainForm, "_NET_WM_ICON_NAME"), "Quindral");
    EXPECT_EQ(titlesOf(&mainForm), exactly(""));
    // The window class stays the program's name: the desktop groups its
    // windows by it whatever the title.
    const std::string program = QCoreApplication::applicationName().toStdString();
    EXPECT_EQ(property(&mainForm, "WM_CLASS"), program + '\0' + program + '\0');

    // A main window made after the title was set gets it too.
    platform::ui::Form other;
    other.resize(100, 60);
    other.setAsMainWindow();
    other.show();
    QApplication::processEvents();
    EXPECT_EQ(property(&other, "_NET_WM_ICON_NAME"), "Quindral");
    EXPECT_EQ(titlesOf(&other), exactly(""));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery only lists the tests: no server for that.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    test_support::VirtualScreen screen;
    if (!screen.running()) {
        std::fprintf(stderr, "%s\n", screen.error().c_str());
        return 1;
    }
    setenv("DISPLAY", screen.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    platform::ui::initialize(argc, argv);
    return RUN_ALL_TESTS();
}
