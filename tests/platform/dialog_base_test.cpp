// The dialog base: controls by id, dialog units and numbered timers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <vector>

#include "platform/dialog_base.h"
#include "platform/fonts.h"

namespace korvo {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "dialog_base_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // left for the process end
  return *app;
}

class DialogBaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
};

TEST_F(DialogBaseTest, ControlsById) {
  DialogBase dialog;
  auto* label = new QLabel(&dialog);
  dialog.SetDlgItem(1023, label);
  EXPECT_EQ(dialog.GetDlgItem(1023), label);
  EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(1023), label);
  EXPECT_EQ(dialog.GetDlgItem(1018), nullptr);

  auto* other = new QLabel(&dialog);
  dialog.SetDlgItem(1023, other);  // registered again: replaced
  EXPECT_EQ(dialog.GetDlgItem(1023), other);
  delete other;  // a destroyed control is gone, not dangling
  EXPECT_EQ(dialog.GetDlgItem(1023), nullptr);
}

TEST_F(DialogBaseTest, DialogUnitsScaleByTheBaseUnits) {
  const struct {
    QRect units;
    QSize base;
    QRect pixels;
  } cases[] = {
      // Base units (6, 12): one unit is 1.5 pixels across and down.
      {{0, 0, 275, 243}, {6, 12}, {0, 0, 413, 365}},  // halves round away from zero
      {{20, 250, 43, 13}, {6, 12}, {30, 375, 65, 20}}, {{1, 1, 1, 1}, {6, 12}, {2, 2, 2, 2}},
      {{61, 10, 119, 8}, {7, 13}, {107, 16, 208, 13}}, {{-3, -5, 0, 0}, {6, 12}, {-5, -8, 0, 0}},
      {{10, 10, 10, 10}, {4, 8}, {10, 10, 10, 10}},  // the identity
      {{10, 10, 10, 10}, {0, 0}, {0, 0, 0, 0}},      // a font without metrics
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DialogBase::MapDialogRect(c.units, c.base), c.pixels)
        << c.units.x() << "," << c.units.y() << " " << c.units.width() << "x" << c.units.height();
  }
}

TEST_F(DialogBaseTest, BaseUnitsComeFromTheDialogsFont) {
  DialogBase dialog;
  const QFont font = ProgramFont("MS UI Gothic", 12);
  dialog.setFont(font);
  const QSize base = DialogBase::BaseUnits(font);
  // Half-width Latin letters of a 12-pixel face are about 6 pixels wide.
  EXPECT_GE(base.width(), 5);
  EXPECT_LE(base.width(), 8);
  EXPECT_EQ(base.height(), QFontMetrics(font).height());
  EXPECT_EQ(dialog.MapDialogRect(QRect(0, 0, 4, 8)), QRect(0, 0, base.width(), base.height()));
  // A larger font makes a larger dialog.
  const QSize larger = DialogBase::BaseUnits(ProgramFont("MS UI Gothic", 24));
  EXPECT_GT(larger.width(), base.width());
  EXPECT_GT(larger.height(), base.height());
}

class TickingDialog : public DialogBase {
 public:
  std::vector<int> ticks;
  int stopAfter = -1;  // kills a timer from inside its own tick

 protected:
  void OnTimer(int id) override {
    ticks.push_back(id);
    if (id == stopAfter) KillTimer(id);
  }
};

TEST_F(DialogBaseTest, TimersTickByTheirOwnIds) {
  TickingDialog dialog;
  dialog.SetTimer(2, 1);
  dialog.SetTimer(0, 1);
  EXPECT_TRUE(dialog.IsTimerRunning(2));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return std::count(dialog.ticks.begin(), dialog.ticks.end(), 0) >= 2 &&
               std::count(dialog.ticks.begin(), dialog.ticks.end(), 2) >= 2;
      },
      10000));
  for (int id : dialog.ticks) EXPECT_TRUE(id == 0 || id == 2) << id;

  dialog.KillTimer(2);
  dialog.KillTimer(7);  // never set: nothing happens
  EXPECT_FALSE(dialog.IsTimerRunning(2));
  dialog.ticks.clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.ticks.size() >= 3; }, 10000));
  for (int id : dialog.ticks) EXPECT_EQ(id, 0);
}

TEST_F(DialogBaseTest, TimerKilledInItsOwnTickStops) {
  TickingDialog dialog;
  dialog.stopAfter = 1;
  dialog.SetTimer(1, 1);
  dialog.SetTimer(1, 1);  // set again: still one timer
  dialog.SetTimer(0, 1);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return std::count(dialog.ticks.begin(), dialog.ticks.end(), 0) >= 5; }, 10000));
  EXPECT_EQ(std::count(dialog.ticks.begin(), dialog.ticks.end(), 1), 1);
  EXPECT_FALSE(dialog.IsTimerRunning(1));
}

}  // namespace
}  // namespace korvo
