// The windows on scaled desktops and with enlarged fonts. Its own
// executable, run once per screen set-up (see CMakeLists.txt), because the
// screen is fixed before the application object exists: the expected
// reading comes in QUINDRAL_EXPECTED_DPI.

#include "platform/ui/application.h"
#include "platform/ui/picture_control.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

void initialize() {
    static int argc = 1;
    static char name[] = "test_platform_ui_scale";
    static char* argv[] = {name, nullptr};
    platform::ui::initialize(argc, argv);
}

TEST(ScreenScale, ReadsTheWindowsOwnResolution) {
    const char* expected = std::getenv("QUINDRAL_EXPECTED_DPI");
    ASSERT_NE(expected, nullptr) << "run through ctest";
    initialize();
    EXPECT_EQ(platform::ui::screenPixelsPerInch(), std::stoi(expected));
}

// An SVG keeps its logical size and gets the screen's device pixels, so a
// 200 % desktop shows it sharp instead of a 1x bitmap enlarged.
TEST(ScreenScale, SvgPicturesAreRenderedForTheDevicePixelRatio) {
    initialize();
    const test_support::TempDir dir{"quindral-scale"};
    std::ofstream(dir / "bar.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='8'>"
                                      "<rect width='20' height='8' fill='#b08d57'/></svg>";
    platform::ui::PictureControl control;
    control.setPictureFile(QString::fromStdString((dir / "bar.svg").string()));
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    EXPECT_EQ(control.pixmap().devicePixelRatio(), ratio);
    EXPECT_EQ(control.pixmap().deviceIndependentSize(), QSizeF(20, 8));
    EXPECT_EQ(control.pixmap().size(), QSize(qRound(20 * ratio), qRound(8 * ratio)));

    platform::ui::PictureControl copy;
    copy.assignPicture(control);
    EXPECT_EQ(copy.pictureFile(), control.pictureFile());
    EXPECT_EQ(copy.pixmap().devicePixelRatio(), ratio);
}

}  // namespace
