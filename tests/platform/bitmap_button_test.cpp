// The bitmap button paints the image of its state and keeps its text for the mnemonic.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "platform/bitmap_button.h"

namespace korvo {
namespace {

// Tests BitmapButton through the widget itself: which image it paints for combinations of enabled,
// focused and pressed, what size it takes, how it loads images by name, and how its text serves
// the Alt shortcut and the accessible name. The fixture creates one shared QApplication before its
// tests run, since widgets and pixmaps cannot exist without it. Solid makes one-colour images, so
// Painted can tell from a single pixel which of them the button drew.
QApplication& App() {
  // QApplication keeps a reference to argc and reads argv for as long as it lives, so these are
  // static: plain locals would dangle after the first call.
  static int argc = 1;
  static char name[] = "bitmap_button_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // left for the process end
  return *app;
}

QPixmap Solid(QColor color, QSize size = {40, 33}) {
  QPixmap pixmap(size);
  pixmap.fill(color);
  return pixmap;
}

// Renders the button into an image and samples (5, 5), which lies well inside the default 40 by 33
// pictures.
QColor Painted(BitmapButton& button) {
  return button.grab().toImage().pixelColor(5, 5);
}

class BitmapButtonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
};

TEST_F(BitmapButtonTest, PaintsTheImageOfItsState) {
  using S = BitmapButton::ImageState;
  const struct {
    bool enabled, focused, down;
    bool withFocusImage, withDisabledImage;
    S state;
    QColor painted;
  } cases[] = {
      {true, false, false, true, true, S::Normal, Qt::white},
      {true, false, true, true, true, S::Pressed, Qt::red},
      {true, true, false, true, true, S::Focused, Qt::green},
      {true, true, true, true, true, S::Pressed, Qt::red},  // pressed wins over focused
      {false, false, false, true, true, S::Disabled, Qt::gray},
      {false, false, false, true, false, S::Normal, Qt::white},  // no disabled image
      {true, true, false, false, true, S::Normal, Qt::white},    // no focus image
  };
  for (const auto& c : cases) {
    QWidget window;
    auto* other = new QLineEdit(&window);  // takes the focus unless the case gives it away
    auto* button = new BitmapButton(QStringLiteral("BTN_RELOAD(&G)"), &window);
    button->move(0, 40);
    ASSERT_TRUE(button->LoadBitmaps(Solid(Qt::white), Solid(Qt::red),
                                    c.withFocusImage ? Solid(Qt::green) : QPixmap(),
                                    c.withDisabledImage ? Solid(Qt::gray) : QPixmap()));
    button->SizeToContent();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    (c.focused ? static_cast<QWidget*>(button) : other)->setFocus(Qt::OtherFocusReason);
    // A widget has focus only in the active window, hence the wait above. This is checked before
    // setEnabled, because disabling a focused widget takes its focus away.
    ASSERT_EQ(button->hasFocus(), c.focused);
    button->setEnabled(c.enabled);
    // Holds the pressed state without a mouse event, so no release or click follows.
    button->setDown(c.down);
    EXPECT_EQ(button->CurrentState(), c.state) << &c - cases;
    EXPECT_EQ(Painted(*button), c.painted) << &c - cases;
  }
}

TEST_F(BitmapButtonTest, SizesToItsNormalImage) {
  BitmapButton button;
  EXPECT_FALSE(button.LoadBitmaps(QPixmap()));
  // The images differ in size to show which one counts: 60 by 33 from the normal image, not 40 by
  // 20 from the pressed one.
  ASSERT_TRUE(button.LoadBitmaps(Solid(Qt::white, {60, 33}), Solid(Qt::red, {40, 20})));
  button.SizeToContent();
  EXPECT_EQ(button.size(), QSize(60, 33));
  EXPECT_EQ(button.sizeHint(), QSize(60, 33));
}

TEST_F(BitmapButtonTest, LoadsTheProgramsButtonImagesByName) {
  BitmapButton button;
  EXPECT_TRUE(button.LoadBitmaps("BTN_SWITCH_U", "BTN_SWITCH_D", "BTN_SWITCH_F", "BTN_SWITCH_X"));
  button.SizeToContent();
  EXPECT_EQ(button.size(), QSize(60, 33));
  // A name without an image is reported by the return value, as the null pixmap is above.
  EXPECT_FALSE(button.LoadBitmaps("BTN_NOSUCH_U"));
}

TEST_F(BitmapButtonTest, MnemonicClicksAndTheNameHasNoAmpersand) {
  QWidget window;
  auto* button = new BitmapButton(QStringLiteral("BTN_RELOAD(&G)"), &window);
  button->LoadBitmaps(Solid(Qt::white));
  button->SizeToContent();
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Connected before the key press, so that the click cannot be missed.
  QSignalSpy clicked(button, &QAbstractButton::clicked);
  QTest::keyClick(&window, Qt::Key_G, Qt::AltModifier);
  // The shortcut animates a press and clicks when it ends.
  EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, 5000));
  // Only the image is painted, never the text.
  EXPECT_EQ(Painted(*button), QColor(Qt::white));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("BTN_RELOAD(G)"));
}

}  // namespace
}  // namespace korvo
