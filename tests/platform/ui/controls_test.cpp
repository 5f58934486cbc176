// Controls as the forms use them: picture buttons, the rotating needle,
// labels with real font metrics, key preview, window drag, list box, pages,
// panels, picture conversion.

#include "platform/ui/capture.h"
#include "platform/ui/fonts.h"
#include "platform/ui/form.h"
#include "platform/ui/keys.h"
#include "platform/ui/label.h"
#include "platform/ui/list_box.h"
#include "platform/ui/page_control.h"
#include "platform/ui/look.h"
#include "platform/ui/panel.h"
#include "platform/ui/picture_control.h"
#include "platform/ui/picture_convert.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/rotate_image.h"
#include "platform/ui/text.h"
#include "platform/ui/window_drag.h"
#include "tests/support/temp_dir.h"
#include "widget_events.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <tuple>

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::ui::PictureControl;

// Base fixture for every control test; SetUp calls ui_test::ensureApplication before each test, so
// each widget below is created only after that call has run.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { ui_test::ensureApplication(); }
};

// ---- picture buttons -------------------------------------------------------

struct ButtonFixture {
    // The bare QWidget parents all three controls, so the controls are destroyed with it at the
    // end of each test.
    QWidget form;
    // Only button is pressed in the tests; normal and pressed just hold the blue and red pictures
    // that bindPictureButton puts on button, red while it is held and blue otherwise.
    PictureControl button{&form}, normal{&form}, pressed{&form};
    // Counters bumped by the clicked and doubleClicked slots; downs and ups record the mouse
    // button of every mouseDown and mouseUp, including the right button, which never clicks.
    int clicks = 0, doubleClicks = 0;
    std::vector<Qt::MouseButton> downs, ups;

    // The button is wired here once, so every test starts from a blue, unpressed button with all
    // four signals counted.
    ButtonFixture() {
        form.resize(100, 100);
        button.setGeometry(10, 10, 20, 20);
        normal.setPicture(ui_test::solid(Qt::blue));
        pressed.setPicture(ui_test::solid(Qt::red));
        // The button starts out showing normal's picture, so shown() reads blue before any press.
        button.assignPicture(normal);
        platform::ui::bindPictureButton(&button, &normal, &pressed);
        // The check inside the slot pins the order: the picture goes back to normal first, then
        // clicked is emitted.
        QObject::connect(&button, &PictureControl::clicked, [this](PictureControl* s) {
            EXPECT_EQ(s, &button);
            // The normal picture is back before the action runs.
            EXPECT_EQ(shown(), QColor(Qt::blue));
            ++clicks;
        });
        QObject::connect(&button, &PictureControl::doubleClicked, [this](PictureControl*) { ++doubleClicks; });
        QObject::connect(&button, &PictureControl::mouseDown,
                         [this](PictureControl*, Qt::MouseButton b, QPoint) { downs.push_back(b); });
        QObject::connect(&button, &PictureControl::mouseUp,
                         [this](PictureControl*, Qt::MouseButton b, QPoint) { ups.push_back(b); });
    }
    // Samples (5, 5), inside the 20 x 20 button, where either solid picture covers the pixel.
    QColor shown() { return ui_test::pixel(&button, 5, 5); }
};

// A press turns the button red with no click yet, and the click comes only on release.
TEST_F(ControlsTest, PictureButtonShowsPressedPictureWhileHeldAndActsOnReleaseInside) {
    ButtonFixture f;
    ui_test::press(&f.button, {5, 5});
    EXPECT_EQ(f.shown(), QColor(Qt::red));
    EXPECT_EQ(f.clicks, 0);
    // The release point differs from the press point but is still inside the 20 x 20 rect, so it
    // still counts as a click.
    ui_test::release(&f.button, {6, 6});
    EXPECT_EQ(f.shown(), QColor(Qt::blue));
    EXPECT_EQ(f.clicks, 1);
}

// Dragging off the button before release turns it blue again but emits no click.
TEST_F(ControlsTest, ReleaseOutsideRestoresThePictureAndRunsNothing) {
    ButtonFixture f;
    ui_test::press(&f.button, {5, 5});
    // (40, 5) lies outside the button, which spans 0..19 in its own coordinates.
    ui_test::moveHeld(&f.button, {40, 5});
    ui_test::release(&f.button, {40, 5});  // the control keeps the mouse while held
    EXPECT_EQ(f.shown(), QColor(Qt::blue));
    EXPECT_EQ(f.clicks, 0);
}

// A right press still shows the pressed picture, and its release restores blue, but only the left
// button clicks.
TEST_F(ControlsTest, OtherButtonsSwapPicturesButDoNotClick) {
    ButtonFixture f;
    ui_test::press(&f.button, {5, 5}, Qt::RightButton);
    EXPECT_EQ(f.shown(), QColor(Qt::red));
    ui_test::release(&f.button, {5, 5}, Qt::RightButton);
    EXPECT_EQ(f.shown(), QColor(Qt::blue));
    EXPECT_EQ(f.clicks, 0);
    // downs still records the right press, even though clicked was never emitted.
    EXPECT_EQ(f.downs, std::vector<Qt::MouseButton>{Qt::RightButton});
}

// The event order matches a real double click: press, release, double-click event, release.
TEST_F(ControlsTest, DoubleClickGivesOneClickAndOneDoubleClick) {
    ButtonFixture f;
    ui_test::press(&f.button, {5, 5});
    ui_test::release(&f.button, {5, 5});
    // The double-click event acts as a second press: the picture turns red again and downs grows
    // to two.
    ui_test::mouse(&f.button, QEvent::MouseButtonDblClick, Qt::LeftButton, {5, 5});
    EXPECT_EQ(f.shown(), QColor(Qt::red));
    ui_test::release(&f.button, {5, 5});
    // Only the first release clicks; the release after the double-click event is counted in ups
    // but gives no second click.
    EXPECT_EQ(f.clicks, 1);
    EXPECT_EQ(f.doubleClicks, 1);
    EXPECT_EQ(f.downs.size(), 2u);
    EXPECT_EQ(f.ups.size(), 2u);
}

// A focusable picture button: focus from Tab only (a click gives none), an
// ivory ring while it has it, and Enter or the space
// bar as a left click with its pressed and normal pictures.
TEST_F(ControlsTest, FocusablePictureButtonShowsItsFocusAndAnswersEnterAndSpace) {
    // A borderless form, so the button's own pixels are what the grabs below read.
    platform::ui::Form form(nullptr, platform::ui::FormBorder::None);
    form.resize(100, 40);
    auto* botao = new PictureControl(&form);
    botao->setGeometry(10, 10, 40, 20);
    botao->setPicture(ui_test::solid(QColor(27, 21, 16), 40, 20));
    auto* outro = new PictureControl(&form);
    outro->setGeometry(60, 10, 20, 20);
    // Buttons start with NoFocus; setFocusable(true) turns this into TabFocus, so a mouse click
    // can never give them focus.
    EXPECT_EQ(botao->focusPolicy(), Qt::NoFocus);
    botao->setFocusable(true);
    outro->setFocusable(true);
    EXPECT_EQ(botao->focusPolicy(), Qt::TabFocus);
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    std::vector<std::string> sinais;
    QObject::connect(botao, &PictureControl::mouseDown, [&](auto*, Qt::MouseButton b, QPoint) {
        sinais.push_back(b == Qt::LeftButton ? "down" : "?");
    });
    QObject::connect(botao, &PictureControl::mouseUp, [&](auto*, auto, auto) { sinais.push_back("up"); });
    QObject::connect(botao, &PictureControl::clicked, [&](auto*) { sinais.push_back("click"); });

    // Clears any focus the window gave its first control when shown, so the hasFocus checks below
    // reflect only this test's calls.
    if (QWidget* atual = QApplication::focusWidget()) atual->clearFocus();  // the window's first
    ui_test::click(outro);
    EXPECT_FALSE(outro->hasFocus()) << "a click gives no focus";
    // Column 0 still shows the picture's own colour while the button is unfocused, so no ring is
    // drawn without focus.
    EXPECT_EQ(ui_test::pixel(botao, 0, 10), QColor(27, 21, 16));
    botao->setFocus(Qt::TabFocusReason);
    // Focus depends on the window system granting activation; where it is refused, the rest of the
    // test cannot run.
    if (!botao->hasFocus()) GTEST_SKIP() << "no focus on this platform";
    // The ring is sampled at column 1; on the dark picture (lightness well under 180) anything
    // above 180 can only be the ring.
    const QColor anel = ui_test::pixel(botao, 1, 10);
    EXPECT_GT(anel.lightness(), 180) << "the ring: " << anel.name().toStdString();
    EXPECT_EQ(ui_test::pixel(botao, 20, 10), QColor(27, 21, 16)) << "the picture inside stays";
    // Each of Return, Space and Enter gives one down, up, click triple, which accounts for the
    // nine entries expected below.
    for (const Qt::Key k : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}) ui_test::key(botao, k);
    // An auto-repeated Space adds nothing, so the list stays at three triples.
    ui_test::key(botao, Qt::Key_Space, true);  // held down: one press, not a repeat
    EXPECT_EQ(sinais, (std::vector<std::string>{"down", "up", "click", "down", "up", "click", "down", "up", "click"}));
    // Turning focusable off also takes away the focus the button holds.
    botao->setFocusable(false);
    EXPECT_FALSE(botao->hasFocus());
}

// The 10 x 10 picture is drawn in a 40 x 40 control: at the corner, (2, 2) is green and (20, 20)
// is not; centred at 15..24, the reverse holds; stretched over the whole control, (2, 38) is green
// too.
TEST_F(ControlsTest, PictureControlDrawsAtCornerCentredOrStretched) {
    PictureControl c;
    c.resize(40, 40);
    c.setPicture(ui_test::solid(Qt::green, 10, 10));
    EXPECT_EQ(ui_test::pixel(&c, 2, 2), QColor(Qt::green));
    EXPECT_NE(ui_test::pixel(&c, 20, 20), QColor(Qt::green));
    c.setCenter(true);
    EXPECT_NE(ui_test::pixel(&c, 2, 2), QColor(Qt::green));
    EXPECT_EQ(ui_test::pixel(&c, 20, 20), QColor(Qt::green));
    c.setStretch(true);
    EXPECT_EQ(ui_test::pixel(&c, 2, 38), QColor(Qt::green));
    // The cast picks the overload taking a Picture pointer; a null pointer leaves the control with
    // no picture.
    c.setPicture(static_cast<const platform::Picture*>(nullptr));  // "no picture" empties it
    EXPECT_FALSE(c.hasPicture());
}

// The picture is magenta with a black square at 5..14. Its bottom-left pixel is magenta, so with
// transparency on, every magenta pixel shows the parent's yellow and the black square stays.
TEST_F(ControlsTest, TransparentPictureLosesItsBottomLeftColour) {
    QWidget back;
    back.resize(20, 20);
    back.setAutoFillBackground(true);
    QPalette p = back.palette();
    p.setColor(QPalette::Window, Qt::yellow);
    back.setPalette(p);
    PictureControl c(&back);
    c.resize(20, 20);
    QPixmap picture = ui_test::solid(Qt::magenta);
    {
        QPainter painter(&picture);
        painter.fillRect(5, 5, 10, 10, Qt::black);
    }
    c.setPicture(picture);
    c.setTransparent(true);
    // Pixels are read from the parent, so the grab includes the child drawn over the parent's
    // yellow fill.
    EXPECT_EQ(ui_test::pixel(&back, 1, 1), QColor(Qt::yellow));
    EXPECT_EQ(ui_test::pixel(&back, 10, 10), QColor(Qt::black));
}

// ---- rotating picture ------------------------------------------------------

TEST_F(ControlsTest, RotateImageTurnsCounterClockwiseAboutItsCentre) {
    // With an odd size of 61, pixel 30 is the exact centre on both axes.
    platform::ui::RotateImage needle;
    needle.resize(61, 61);
    // A bar from the centre to the right edge.
    QPixmap picture(61, 61);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        // The bar covers columns 30..60 and rows 28..32, a five-pixel band centred on row 30,
        // running from the centre to the right edge.
        painter.fillRect(30, 28, 31, 5, Qt::black);
    }
    needle.setPicture(picture);
    needle.setCenter(true);
    EXPECT_EQ(needle.angle(), 0.0);
    // At angle 0, (55, 30) lies on the bar and reads dark.
    EXPECT_LT(ui_test::pixel(&needle, 55, 30).lightness(), 64);

    // At 90 degrees the bar runs up column 30 from row 30 to row 0, so (30, 5) reads dark while
    // the old spot (55, 30) and the lower half (30, 55) read light.
    needle.setAngle(90);  // counter-clockwise: the bar now points up
    EXPECT_LT(ui_test::pixel(&needle, 30, 5).lightness(), 64);
    EXPECT_GT(ui_test::pixel(&needle, 55, 30).lightness(), 192);
    EXPECT_GT(ui_test::pixel(&needle, 30, 55).lightness(), 192);

    // The angle is kept as given; -90 is not turned into 270.
    needle.setAngle(-90);  // clockwise: down
    EXPECT_LT(ui_test::pixel(&needle, 30, 55).lightness(), 64);
    EXPECT_EQ(needle.angle(), -90.0);
}

// angleRedraws counts only real changes: 0 to 12.5 is one, the repeat of 12.5 is none, 12.5 to 0
// is the second, and the repeat of 0 is none, for a total of 2.
TEST_F(ControlsTest, RotateImageRedrawsOnlyWhenTheAngleChanges) {
    platform::ui::RotateImage needle;
    needle.setAngle(12.5);
    needle.setAngle(12.5);
    needle.setAngle(0.0);
    needle.setAngle(0.0);
    EXPECT_EQ(needle.angleRedraws(), 2);
    EXPECT_EQ(needle.angle(), 0.0);
}

// ---- labels ----------------------------------------------------------------

TEST_F(ControlsTest, FormFontsResolveToLiberationSansAtPixelSizes) {
    // Both families asked for come back as Liberation Sans; the size is in pixels rather than
    // points, and bold is kept.
    for (const char* family : {"Arial", "MS Sans Serif"}) {
        SCOPED_TRACE(family);
        QFont f = platform::ui::formFont(family, 12, true);
        EXPECT_EQ(QFontInfo(f).family(), "Liberation Sans");
        EXPECT_EQ(QFontInfo(f).pixelSize(), 12);
        EXPECT_TRUE(QFontInfo(f).bold());
    }
}

// The label resizes itself to its caption each time the caption is set.
TEST_F(ControlsTest, LabelSizesItselfToItsTextKeepingTheRightEdgeWhenRightAligned) {
    QWidget parent;
    platform::ui::Label label(&parent);
    label.setFont(platform::ui::formFont("Arial", 13, true));
    // The reference font is built directly, so the expected sizes come from the metrics the
    // label's font should resolve to.
    QFont reference("Liberation Sans");
    reference.setPixelSize(13);
    reference.setBold(true);
    const QFontMetrics metrics(reference);

    label.move(100, 50);
    // The caption is eight-bit text, but the expected width is measured on the UTF-8 string, so
    // the label must measure the converted text.
    label.setCaption("Viol\xE3o de 6 cordas");
    EXPECT_EQ(label.width(), metrics.horizontalAdvance(QString::fromUtf8("Violão de 6 cordas")));
    EXPECT_EQ(label.height(), metrics.height());
    EXPECT_EQ(label.x(), 100);

    // CRLF splits lines: the width is that of the widest line, the height is two line heights, and
    // caption() still returns the CRLF form.
    label.setCaption("Linha 1\r\nLinha dois");
    EXPECT_EQ(label.width(), metrics.horizontalAdvance("Linha dois"));
    EXPECT_EQ(label.height(), 2 * metrics.height());
    EXPECT_EQ(label.caption(), "Linha 1\r\nLinha dois");

    // An empty caption is measured as one space, so the label never ends up zero pixels wide.
    label.setCaption("");  // measures as one blank, never zero wide
    EXPECT_EQ(label.width(), metrics.horizontalAdvance(" "));

    // When right-aligned, growing from "ab" to "abcdef" moves x left by the added width, so x +
    // width stays the same.
    label.setAlignment(Qt::AlignRight);
    label.setCaption("ab");
    const int right = label.x() + label.width();
    label.setCaption("abcdef");
    EXPECT_EQ(label.x() + label.width(), right);
}

// setWidth(130) holds only until the next caption: "Guitarra..." is wider than the natural width
// of "Guitarra" but narrower than 130, so auto-sizing took over again.
TEST_F(ControlsTest, LabelKeepsAGivenWidthUntilItsTextChangesAndFixedLabelsNeverResize) {
    platform::ui::Label label;
    label.setFont(platform::ui::formFont("Arial", 12));
    label.setCaption("Guitarra");
    const int natural = label.width();
    label.setWidth(130);
    label.setAlignment(Qt::AlignHCenter);
    EXPECT_EQ(label.width(), 130);
    label.setCaption("Guitarra...");
    EXPECT_GT(label.width(), natural);
    EXPECT_LT(label.width(), 130);

    platform::ui::Label fixed;
    // With auto-size off, the given 241 x 48 stays even for a caption far longer than that.
    fixed.setAutoSize(false);
    fixed.resize(241, 48);
    fixed.setCaption("um texto bem mais longo que a largura dada ao r\xF3tulo fixo");
    EXPECT_EQ(fixed.size(), QSize(241, 48));
}

// Text is drawn in fontColor over color, or over the parent when transparent.
TEST_F(ControlsTest, LabelDrawsInItsFontColourOverItsBackgroundUnlessTransparent) {
    QWidget back;
    back.resize(60, 30);
    back.setAutoFillBackground(true);
    QPalette p = back.palette();
    p.setColor(QPalette::Window, Qt::blue);
    back.setPalette(p);
    platform::ui::Label label(&back);
    label.setFont(platform::ui::formFont("Arial", 20, true));
    label.setFontColor(Qt::white);
    label.setColor(Qt::black);
    label.setCaption("\x97\x97");  // two em dashes: a solid stroke
    // Scans the label's rect (at 0,0 in the parent) in a grab of the parent and reports which of
    // white, blue and black appear.
    auto colours = [&] {
        QImage image = back.grab().toImage();
        bool white = false, blue = false, black = false;
        for (int y = 0; y < label.height(); ++y)
            for (int x = 0; x < label.width(); ++x) {
                QColor c = image.pixelColor(x, y);
                white |= c == QColor(Qt::white);
                blue |= c == QColor(Qt::blue);
                black |= c == QColor(Qt::black);
            }
        return std::tuple(white, blue, black);
    };
    // Opaque: white text on black with no blue showing; transparent: white text over the parent's
    // blue with no black.
    EXPECT_EQ(colours(), std::tuple(true, false, true));
    label.setTransparent(true);
    EXPECT_EQ(colours(), std::tuple(true, true, false));
}

// ---- key preview -----------------------------------------------------------

struct KeyForm : platform::ui::Form {
    // keys records every key code that formKeyDown sees; consume makes the override zero the key.
    std::vector<int> keys;
    bool consume = false;
    // The list is created in the member initializer, before the constructor body sizes it; item 0
    // is selected so Down can be seen moving to 1.
    platform::ui::ListBox* list = new platform::ui::ListBox(this);
    KeyForm() {
        resize(120, 120);
        list->setGeometry(0, 0, 100, 100);
        list->setItems({"a", "b", "c"});
        list->setItemIndex(0);
    }
    // The key comes by reference; setting it to 0 stops it before it reaches the focused control.
    void formKeyDown(int& key, Qt::KeyboardModifiers) override {
        keys.push_back(key);
        if (consume) key = 0;
    }
};

// With preview on, auto-repeats (third argument true) also reach formKeyDown, and keys arrive as
// platform codes, so Qt::Key_Right is recorded as kRight.
TEST_F(ControlsTest, KeyPreviewSeesKeysBeforeTheControlsIncludingRepeats) {
    KeyForm form;
    form.setKeyPreview(true);
    ui_test::key(form.list, Qt::Key_Right);
    ui_test::key(form.list, Qt::Key_Right, true);
    ui_test::key(form.list, Qt::Key_Right, true);
    ui_test::key(form.list, Qt::Key_F1);
    ui_test::key(&form, Qt::Key_Space);  // no control has the focus
    using namespace platform::ui::keys;
    EXPECT_EQ(form.keys, (std::vector<int>{kRight, kRight, kRight, kF1, kSpace}));

    // Not consumed, a key goes on to the control; consumed, it does not.
    ui_test::key(form.list, Qt::Key_Down);
    // A key that is not consumed moves the list from 0 to 1.
    EXPECT_EQ(form.list->itemIndex(), 1);
    form.consume = true;
    ui_test::key(form.list, Qt::Key_Down);
    // A consumed Down leaves the list at 1.
    EXPECT_EQ(form.list->itemIndex(), 1);
}

// Without preview, the Down sent to the list never reaches formKeyDown, yet the list still moves
// from 0 to 1; the Escape sent to the form itself is seen.
TEST_F(ControlsTest, WithoutKeyPreviewOnlyTheFormsOwnKeysReachIt) {
    KeyForm form;
    ui_test::key(form.list, Qt::Key_Down);
    ui_test::key(&form, Qt::Key_Escape);
    EXPECT_EQ(form.keys, std::vector<int>{platform::ui::keys::kEscape});
    EXPECT_EQ(form.list->itemIndex(), 1);
}

// Chooser replaces formKeyDown to end the modal loop; with preview on, keys sent to the list reach
// it.
TEST_F(ControlsTest, EnterAndEscapeThroughTheFormEndAModalList) {
    struct Chooser : KeyForm {
        void formKeyDown(int& key, Qt::KeyboardModifiers) override {
            if (key == platform::ui::keys::kReturn) setModalResult(platform::ui::mrOk);
            if (key == platform::ui::keys::kEscape) setModalResult(platform::ui::mrCancel);
        }
    } chooser;
    chooser.setKeyPreview(true);
    // singleShot queues the key until after showModal has started its loop, so the key ends the
    // running modal rather than arriving before it.
    QTimer::singleShot(0, [&] { ui_test::key(chooser.list, Qt::Key_Return); });
    EXPECT_EQ(chooser.showModal(), platform::ui::mrOk);
    QTimer::singleShot(0, [&] { ui_test::key(chooser.list, Qt::Key_Escape); });
    EXPECT_EQ(chooser.showModal(), platform::ui::mrCancel);
}

// ---- window drag -----------------------------------------------------------

TEST_F(ControlsTest, LeftButtonOnTheBackgroundDragsTheWindowOtherButtonsDoNot) {
    platform::ui::Form form;
    form.resize(200, 150);
    auto* background = new PictureControl(&form);
    background->setGeometry(0, 0, 200, 150);
    // Dragging is enabled on the background control only; the form itself handles no mouse events
    // here.
    platform::ui::enableWindowDrag(background);
    form.show();
    const QPoint start = form.pos();

    // A right-button press and move leave the window where it was.
    ui_test::press(background, {50, 40}, Qt::RightButton);
    ui_test::mouse(background, QEvent::MouseMove, Qt::RightButton, {90, 70});
    ui_test::release(background, {90, 70}, Qt::RightButton);
    EXPECT_EQ(form.pos(), start);

    // A left press at (50, 40) held and moved to (80, 60) moves the form by the same delta, (30,
    // 20).
    ui_test::press(background, {50, 40});
    ui_test::moveHeld(background, {80, 60});
    EXPECT_EQ(form.pos(), start + QPoint(30, 20));
    ui_test::release(background, {80, 60});
    // Lets anything queued by the release run before the button-less move below.
    QCoreApplication::processEvents();
    ui_test::mouse(background, QEvent::MouseMove, Qt::NoButton, {10, 10});
    EXPECT_EQ(form.pos(), start + QPoint(30, 20));  // the drag ended with the release
}

// ---- list box, pages, panel ------------------------------------------------

TEST_F(ControlsTest, ListBoxSelectionAndDoubleClickBelowTheLastItem) {
    platform::ui::ListBox list;
    list.resize(210, 185);
    list.setItems({"English", "Portugu\xEAs (Brasil)"});
    EXPECT_EQ(list.items(), (std::vector<std::string>{"English", "Portugu\xEAs (Brasil)"}));
    // A new list has no selection: -1.
    EXPECT_EQ(list.itemIndex(), -1);
    list.setItemIndex(1);
    EXPECT_EQ(list.itemIndex(), 1);
    // Each item is 13 pixels high.
    EXPECT_EQ(list.visualItemRect(list.item(0)).height(), 13);
    list.setItemIndex(-1);
    EXPECT_EQ(list.itemIndex(), -1);

    int doubles = 0;
    QObject::connect(&list, &platform::ui::ListBox::doubleClicked, [&](platform::ui::ListBox*) { ++doubles; });
    list.show();
    // With two 13-pixel items, y = 150 is below the last one: the double click still emits
    // doubleClicked but selects nothing, so the index stays -1.
    ui_test::mouse(list.viewport(), QEvent::MouseButtonDblClick, Qt::LeftButton, {20, 150});
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(list.itemIndex(), -1);
}

// Drawn on the dark artwork: ivory lines on a dark well, a selection that
// stands out from both, and the item height kept under the look.
TEST_F(ControlsTest, ListBoxLinesAndSelectionStandOutOnItsDarkWell) {
    platform::ui::ListBox list;
    list.resize(120, 60);
    list.setItems({"Guitar", "Bass", "Violin"});
    list.setItemIndex(1);
    list.show();
    // Asserts that row 1 starts at 13, since brightest and the samples below assume 13-pixel rows.
    ASSERT_EQ(list.visualItemRect(list.item(1)).top(), 13);
    const QImage image = list.viewport()->grab().toImage();
    // brightest gives the highest lightness anywhere in a row's 13-pixel band, which is where its
    // text is.
    const auto brightest = [&](int row) {
        int most = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = row * 13; y < row * 13 + 13; ++y) most = std::max(most, image.pixelColor(x, y).lightness());
        return most;
    };
    const int right = image.width() - 2;  // clear of the text
    // The well is sampled mid-row 0 (y = 6) and the selection mid-row 1 (y = 19).
    const QColor well = image.pixelColor(right, 6), selection = image.pixelColor(right, 13 + 6);
    EXPECT_LT(well.lightness(), 40);
    // The selection must differ from the well by more than 100, counting lightness and blue
    // together.
    EXPECT_GT(std::abs(selection.lightness() - well.lightness()) + std::abs(selection.blue() - well.blue()), 100);
    EXPECT_GT(brightest(0) - well.lightness(), 150);       // text on the well
    EXPECT_GT(brightest(1) - selection.lightness(), 100);  // text on the selection
}

// The meter's fill, measured along its middle (clear of the scale's ticks),
// is one block rising from the bottom in proportion to the position,
// clamped; turned horizontal it grows from the left.
TEST_F(ControlsTest, ProgressBarFillsItsWellInProportion) {
    platform::ui::ProgressBar bar;
    bar.setRange(0, 8192);
    // Gives 161 pixels of well, 2 pixels of rim at each end of the 165-pixel length.
    const int well = 165 - 4;  // inside the rim
    // (lit pixels, lit pixels in one run from the start), `at(i)` for i = 0
    // at the start of the well.
    const auto measure = [&](auto at) {
        const QImage image = bar.grab().toImage();
        const auto lit = [&](int i) {
            const QColor c = image.pixelColor(at(i));
            return std::max({c.red(), c.green(), c.blue()}) > 90;
        };
        int total = 0, run = 0;
        for (int i = 0; i < well; ++i) total += lit(i);
        while (run < well && lit(run)) ++run;
        return std::pair(total, run);
    };
    bar.resize(17, 165);
    for (const auto& [position, fraction] : std::vector<std::pair<int, double>>{
             {0, 0.0}, {2048, 0.25}, {7000, 7000 / 8192.0}, {8192, 1.0}, {9000, 1.0}}) {
        SCOPED_TRACE(position);
        bar.setPosition(position);
        // x = 8 is the middle of 17 columns; i = 0 is y = 162, the bottom row inside the rim, and
        // i counts upward.
        const auto [total, run] = measure([](int i) { return QPoint(8, 162 - i); });
        EXPECT_NEAR(total, fraction * well, 1.0);
        EXPECT_EQ(run, total);
    }
    bar.setOrientation(Qt::Horizontal);
    bar.resize(165, 17);
    bar.setPosition(2048);
    // When horizontal, i = 0 is x = 2 just inside the left rim, on the middle row y = 8.
    const auto [total, run] = measure([](int i) { return QPoint(2 + i, 8); });
    EXPECT_NEAR(total, 0.25 * well, 1.0);
    EXPECT_EQ(run, total);
}

TEST_F(ControlsTest, PagesTellWhenTheyBecomeVisible) {
    QWidget form;
    auto* pages = new platform::ui::PageControl(&form);
    std::vector<int> shown;
    for (int i = 0; i < 3; ++i) {
        auto* page = new platform::ui::Page;
        pages->addWidget(page);
        QObject::connect(page, &platform::ui::Page::shown, [&shown, i](platform::ui::Page*) { shown.push_back(i); });
    }
    // The hidden form emits nothing; showing it emits shown for active page 2, switching then
    // emits for page 0, and index 7 changes nothing, giving {2, 0}.
    pages->setActivePageIndex(2);  // hidden form: nothing shows yet
    EXPECT_TRUE(shown.empty());
    form.show();
    pages->setActivePageIndex(0);
    pages->setActivePageIndex(7);  // out of range: ignored
    EXPECT_EQ(pages->activePageIndex(), 0);
    EXPECT_EQ(shown, (std::vector<int>{2, 0}));
}

TEST_F(ControlsTest, PanelPaintsItsColourWithOrWithoutDoubleBuffering) {
    platform::ui::Panel panel;
    panel.resize(30, 30);
    panel.setColor(QColor(33, 100, 173));
    for (bool buffered : {true, false, true}) {
        SCOPED_TRACE(buffered);
        panel.setDoubleBuffered(buffered);
        EXPECT_EQ(panel.doubleBuffered(), buffered);
        // Double buffering on means WA_OpaquePaintEvent is off, and the reverse; the colour paints
        // either way, and the third pass checks switching back.
        EXPECT_EQ(panel.testAttribute(Qt::WA_OpaquePaintEvent), !buffered);
        EXPECT_EQ(ui_test::pixel(&panel, 15, 15), QColor(33, 100, 173));
    }
}

// A lowered bevel on the dark artwork: a one-pixel frame in its brass, dark
// at the top left and light at the bottom right, never the desktop's white.
TEST_F(ControlsTest, PanelBevelIsDrawnInTheArtworksBrass) {
    platform::ui::Panel panel;
    panel.resize(30, 30);
    panel.setColor(QColor(27, 21, 16));
    panel.setBevel(platform::ui::Panel::Bevel::Lowered);
    // The left and top edges are kBrassDark and the right and bottom edges at 29 are kBrass; the
    // interior keeps the panel's colour.
    EXPECT_EQ(ui_test::pixel(&panel, 0, 15), QColor::fromRgb(platform::ui::look::kBrassDark));
    EXPECT_EQ(ui_test::pixel(&panel, 15, 0), QColor::fromRgb(platform::ui::look::kBrassDark));
    EXPECT_EQ(ui_test::pixel(&panel, 29, 15), QColor::fromRgb(platform::ui::look::kBrass));
    EXPECT_EQ(ui_test::pixel(&panel, 15, 29), QColor::fromRgb(platform::ui::look::kBrass));
    EXPECT_EQ(ui_test::pixel(&panel, 15, 15), QColor(27, 21, 16));
}

// ---- pictures, text and window capture -------------------------------------

TEST_F(ControlsTest, PicturesTextAndCapturesCrossTheQtBoundaryIntact) {
    platform::Picture picture;
    picture.width = 3;
    picture.height = 2;
    // 3 x 2 pixels at three bytes each is 18 bytes: (1, 0) is bytes 3..5 = 0, 255, 0 and (2, 1) is
    // bytes 15..17 = 70, 80, 90.
    picture.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    const QImage image = platform::ui::toQImage(picture);
    EXPECT_EQ(image.pixelColor(1, 0), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(2, 1), QColor(70, 80, 90));
    const platform::Picture back = platform::ui::toPicture(image);
    EXPECT_EQ(back.width, 3);
    // Converting back gives the same bytes as before.
    EXPECT_EQ(back.rgb, picture.rgb);
    // A 2 x 2 picture needs 12 bytes; with 3 the result is a null image.
    EXPECT_TRUE(platform::ui::toQImage(platform::Picture{2, 2, {1, 2, 3}, nullptr}).isNull());  // too few bytes

    EXPECT_EQ(platform::ui::toQString("Portugu\xEAs \x80"), QString::fromUtf8("Português €"));
    // A character with no eight-bit form comes back as '?'.
    EXPECT_EQ(platform::ui::fromQString(QString::fromUtf8("Afinação €ш")), "Afina\xE7\xE3o \x80?");
    // Both CRLF and a lone CR become LF.
    EXPECT_EQ(platform::ui::toDisplayText("a\r\nb\rc"), "a\nb\nc");

    test_support::TempDir dir("quindral-ui");
    PictureControl c;
    c.resize(3, 2);
    c.setPicture(&picture);
    ASSERT_TRUE(platform::ui::saveWindowPng(&c, dir / "c.png"));
    // Pixel (2, 0) of the saved PNG is blue, matching bytes 6..8 of row 0.
    EXPECT_EQ(QImage(QString::fromStdString((dir / "c.png").string())).pixelColor(2, 0), QColor(0, 0, 255));
}

}  // namespace
