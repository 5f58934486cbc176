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
#include <memory>
#include <vector>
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

// A bitmap with a double-density drawing shows that drawing on any desktop
// scaled beyond 100 %, at the same logical size; at 100 % its own pixels.
TEST(ScreenScale, BitmapsShowTheirDoubleDensityDrawingWhenScaled) {
    initialize();
    platform::Picture picture{4, 2, std::vector<std::uint8_t>(4 * 2 * 3, 0), nullptr};
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3) picture.rgb[i] = 200;  // red
    auto dobro = std::make_shared<platform::Picture>(platform::Picture{8, 4, std::vector<std::uint8_t>(8 * 4 * 3, 0), nullptr});
    for (std::size_t i = 2; i < dobro->rgb.size(); i += 3) dobro->rgb[i] = 200;  // blue
    picture.doubleDensity = dobro;

    platform::ui::PictureControl control;
    control.resize(4, 2);
    control.setPicture(&picture);
    platform::ui::PictureControl copy;
    copy.resize(4, 2);
    copy.assignPicture(control);
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    for (platform::ui::PictureControl* c : {&control, &copy}) {
        EXPECT_EQ(c->pixmap().size(), QSize(4, 2));
        EXPECT_EQ(c->doubleDensityPixmap().deviceIndependentSize(), QSizeF(4, 2));
        const QImage shown = c->grab().toImage();
        EXPECT_EQ(shown.pixelColor(1, 1), ratio > 1.0 ? QColor(0, 0, 200) : QColor(200, 0, 0)) << ratio;
    }
}

}  // namespace
