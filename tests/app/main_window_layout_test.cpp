// The main window's geometry, the controls' places, what the buttons show per state and what
// the panel, detail area and indicators paint after a status.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "res/pictures.h"
#include "res/resource_ids.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

using test::Grab;
using test::SameAsPicture;
using test::WindowHarness;

// QWidget::geometry is relative to the parent, so the expected places leave out the menu bar's
// height.
QRect Place(MainWindow& window, int id) {
  return window.GetDlgItem(id)->geometry();
}

// Only the notice bar moves between the two states. It is 20 high and ends at the bottom edge: 180
// + 20 = 200 collapsed, 275 + 20 = 295 expanded.
void ExpectControlPlaces(MainWindow& window, int noticeTop) {
  // The push buttons are sized in dialog units, so their pixel size is asked of the window instead
  // of being a fixed number.
  const QSize push = window.MapDialogRect(QRect(0, 0, 43, 13)).size();
  const struct {
    int id;
    QRect place;
  } places[] = {
      {IDC_ANTENNA, {42, 40, 100, 100}},        {IDC_BATTERY, {173, 65, 120, 75}},
      {IDC_CONNECT_STATUS, {60, 150, 200, 20}}, {IDC_RELOAD, {5, 143, 40, 33}},
      {IDC_SWITCH, {130, 143, 60, 33}},         {IDC_DETAIL, {275, 143, 40, 33}},
      {IDC_NOTICE, {0, noticeTop, 320, 20}},    {IDC_STANDBY, {QPoint(20, 250), push}},
      {IDC_REBOOT, {QPoint(120, 250), push}},   {IDC_CHECK, {QPoint(220, 250), push}},
  };
  for (const auto& p : places) EXPECT_EQ(Place(window, p.id), p.place) << "control " << p.id;
}

TEST(MainWindowLayout, CollapsedAtStartExpandsBy95AndCollapsesAgain) {
  WindowHarness h;
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  w.show();
  test::ProcessPending();
  // Measured, because the menu bar's height depends on the style and font; the window's height is
  // this plus the client area.
  const int menu = w.menuBar()->height();
  EXPECT_GT(menu, 0);
  EXPECT_EQ(w.menuBar()->geometry().topLeft(), QPoint(0, 0));

  struct Step {
    bool open;
    int height;
    int noticeTop;
  };
  // The click at the end of each round leads to the state the next one expects, so the order of
  // the steps matters: 200, then 295, then 200 again.
  for (const Step& step : {Step{false, 200, 180}, Step{true, 295, 275}, Step{false, 200, 180}}) {
    SCOPED_TRACE(step.height);
    // Paint first: every control sizes itself to its picture.
    w.RedrawControls();
    EXPECT_EQ(w.detailOpen(), step.open);
    EXPECT_EQ(w.clientArea().geometry(), QRect(0, menu, 320, step.height));
    EXPECT_EQ(w.size(), QSize(320, menu + step.height));
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "fixed size";
    ExpectControlPlaces(w, step.noticeTop);
    for (int id : {IDC_STANDBY, IDC_REBOOT, IDC_CHECK}) {
      // isVisible also needs the window itself to be shown, hence the show() before the loop.
      EXPECT_EQ(w.GetDlgItem(id)->isVisible(), step.open) << id;
    }
    QTest::mouseClick(w.GetDlgItem(IDC_DETAIL), Qt::LeftButton);
  }
}

// The flag is set directly instead of by a run of failed polls. Expanding must then work out the
// enabled state anew, as the poll before it had succeeded.
TEST(MainWindowLayout, TextButtonsAreDisabledWhenExpandedAfterALongFailure) {
  WindowHarness h;
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  w.show();
  w.controller().statusForTest().longFailure = true;
  w.ToggleDetailArea();
  for (int id : {IDC_STANDBY, IDC_REBOOT, IDC_CHECK}) {
    EXPECT_TRUE(w.GetDlgItem(id)->isVisible());
    EXPECT_FALSE(w.GetDlgItem(id)->isEnabled());
  }
}

// Status and result are queued before Open, because the first poll starts with the window. Each
// case is checked twice: while that poll is pending and after it has settled.
TEST(MainWindowLayout, ButtonsFollowThePollResults) {
  struct Case {
    const char* name;
    LinkResult result;
    int32_t connectionType;
    bool switchShown;
    bool commandsEnabled;
    const char* notice;
  };
  const Case cases[] = {
      {"wimax with public LAN", kLinkOk, 2, true, true, " "},
      {"public LAN", kLinkOk, 1, true, true, " "},
      {"wimax only", kLinkOk, 3, false, true, " "},
      {"no connection", kLinkNoConnection, 2, false, false, "情報の取得に失敗しました。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowHarness h;
    h.router.SetStatus(test::MakeStatus(8, 80, c.connectionType));
    h.router.PushFetch(c.result);
    MainWindow& w = h.Open();
    w.show();
    w.ToggleDetailArea();
    // Right after the start: fetching, the commands disabled.
    EXPECT_EQ(w.GetDlgItemAs<NoticeBar>(IDC_NOTICE)->text.toStdString(), "取得中...");
    // Checked before Settle handles the poll's end; afterwards a good result would have enabled
    // the button.
    EXPECT_FALSE(w.GetDlgItem(IDC_REBOOT)->isEnabled());
    ASSERT_TRUE(h.Settle());

    EXPECT_TRUE(w.GetDlgItem(IDC_RELOAD)->isEnabled());
    EXPECT_EQ(w.GetDlgItem(IDC_SWITCH)->isVisible(), c.switchShown);
    if (c.switchShown) {
      EXPECT_TRUE(w.GetDlgItem(IDC_SWITCH)->isEnabled());
    }
    for (int id : {IDC_STANDBY, IDC_REBOOT, IDC_CHECK}) {
      EXPECT_EQ(w.GetDlgItem(id)->isEnabled(), c.commandsEnabled) << id;
    }
    EXPECT_EQ(w.GetDlgItemAs<NoticeBar>(IDC_NOTICE)->text.toStdString(), c.notice);
    // After a failure the keyboard focus is on reload, the button for trying again.
    if (c.result != kLinkOk) {
      EXPECT_TRUE(w.GetDlgItem(IDC_RELOAD)->hasFocus());
    }
  }
}

TEST(MainWindowLayout, IndicatorsAndDetailLinesShowTheStatus) {
  WindowHarness h;
  // The 27 comes back below as the caption " 27%", padded to three places, and the 4 as the
  // antenna's picture 183.
  h.router.SetStatus(test::MakeStatus(3, 27, 2, 4));
  MainWindow& w = h.Open();
  w.ToggleDetailArea();
  // Before any status: faded antenna, empty gauge, empty strip, the detail background only.
  EXPECT_TRUE(SameAsPicture(Grab(*w.GetDlgItem(IDC_ANTENNA)), 178));
  EXPECT_TRUE(SameAsPicture(Grab(*w.GetDlgItem(IDC_CONNECT_STATUS)), 232));
  // Above the text buttons the detail area is its plain background.
  const QImage before = Grab(w.clientArea()).copy(0, 180, 320, 65);
  // 65 rows from 180 end at 245, just above the text buttons at 250, so no button gets into the
  // comparison.
  EXPECT_EQ(
      before,
      LoadBitmap(IDB_DETAIL).toImage().convertToFormat(QImage::Format_RGB32).copy(0, 0, 320, 65));

  ASSERT_TRUE(h.Settle());
  EXPECT_TRUE(SameAsPicture(Grab(*w.GetDlgItem(IDC_ANTENNA)), 183));  // level 4: three bars
  EXPECT_EQ(w.GetDlgItemAs<BatteryIndicator>(IDC_BATTERY)->model().PictureId(), 193);
  EXPECT_EQ(w.GetDlgItemAs<BatteryIndicator>(IDC_BATTERY)->model().Caption().toStdString(), " 27%");
  EXPECT_TRUE(SameAsPicture(Grab(*w.GetDlgItem(IDC_CONNECT_STATUS)), 224));

  // The four lines start at x 10, 15 pixels apart from y 10; the panel stays as it is.
  const QImage client = Grab(w.clientArea());
  // 95 rows from 180 end at 275, where the notice bar begins.
  const QImage detail = client.copy(0, 180, 320, 95);
  for (int top : {10, 25, 40, 55}) {
    int dark = 0;
    for (int y = top; y < top + 12; ++y) {
      // Each comparison adds 0 or 1, so this counts dark pixels in a box 12 high and 190 wide. A
      // count above 20 shows that text was painted without tying the test to a font's exact
      // shapes.
      for (int x = 10; x < 200; ++x) dark += qGray(detail.pixel(x, y)) < 80;
    }
    EXPECT_GT(dark, 20) << "line at " << top;
  }
  // Covers columns 0 to 8 over the full height; column 9 is left out, next to where the text
  // begins.
  int darkLeft = 0;
  for (int y = 0; y < 95; ++y) {
    for (int x = 0; x < 9; ++x) darkLeft += qGray(detail.pixel(x, y)) < 80;
  }
  EXPECT_EQ(darkLeft, 0) << "nothing left of x 10";
  EXPECT_EQ(w.controller().presentation().detailLines[0], "WAN側IPアドレス： 10.64.12.7");
}

TEST(MainWindowLayout, WindowCarriesItsTitleAndNoMaximise) {
  WindowHarness h;
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(w.windowTitle().toStdString(), "Korvo WiMAX Tool");
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(w.windowIcon().isNull());
  // Accessible names carry the text buttons' texts and say what the picture buttons do, for
  // screen readers and for driving the window from outside.
  EXPECT_EQ(w.GetDlgItem(IDC_REBOOT)->accessibleName().toStdString(), "再起動(R)");
  EXPECT_EQ(w.GetDlgItem(IDC_RELOAD)->accessibleName().toStdString(), "再読み込み");
}

}  // namespace
}  // namespace korvo
