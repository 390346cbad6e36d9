// What the main window tells screen readers, in process: the interfaces Qt hands out for its
// controls, their roles, names and values, and the change events, which come only when a text
// or value really changed (what each control says alone: tests/controls/accessibility_test).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <array>
#include <string>
#include <vector>

#include "controls/accessibility.h"
#include "controls/antenna_indicator.h"
#include "controls/battery_indicator.h"
#include "controls/connection_strip.h"
#include "controls/notice_bar.h"
#include "res/resource_ids.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

using test::MakeStatus;
using test::WindowHarness;

// One event copied out of Qt's object, so that it can be read after the event is gone. The object
// pointer serves for comparison; value, removed and text stay empty for event types that do not
// fill them.
struct Recorded {
  QAccessible::Event type;
  QObject* object;
  QVariant value;         // of a value change
  QString removed, text;  // of a text update
};

// Records every change event the controls raise while it lives. Offscreen no assistive
// technology is active, so Qt itself would drop them.
class EventRecorder {
 public:
  // The log is shared by all recorders, so what an earlier one left is emptied before the observer
  // goes in.
  EventRecorder() {
    events().clear();
    previous_ = SetAccessibleEventObserver(&Record);
  }
  // Puts back the observer found at the start, so that no later test goes on writing to the log.
  ~EventRecorder() { SetAccessibleEventObserver(previous_); }

  // Keeps the order in which the events came. LocationChanged is left out because a moved control
  // is no change of text or value, and the checks for an empty list could otherwise fail on mere
  // layout.
  std::vector<Recorded> Of(QObject* object) const {
    std::vector<Recorded> found;
    for (const Recorded& e : events()) {
      if (e.object == object && e.type != QAccessible::LocationChanged) found.push_back(e);
    }
    return found;
  }
  int Count(QObject* object, QAccessible::Event type) const {
    int count = 0;
    for (const Recorded& e : Of(object)) count += e.type == type;
    return count;
  }
  void Clear() { events().clear(); }

 private:
  // A function-local static, because Record is a static member without an object to store into.
  static std::vector<Recorded>& events() {
    static std::vector<Recorded> all;
    return all;
  }
  // The event's type tells which subclass it is, so the casts hold only inside their branches. The
  // contents are copied here, as the event belongs to its sender.
  static void Record(QAccessibleEvent* event) {
    Recorded r{event->type(), event->object(), {}, {}, {}};
    if (event->type() == QAccessible::ValueChanged) {
      r.value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
    } else if (event->type() == QAccessible::TextUpdated) {
      auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
      r.removed = update->textRemoved();
      r.text = update->textInserted();
    }
    events().push_back(r);
  }

  AccessibleEventObserver previous_ = nullptr;
};

class MainWindowAccessibility : public ::testing::Test {
 protected:
  // Widgets and font metrics need the application object, so it is made before each test body
  // runs.
  void SetUp() override { test::EnsureApplication(); }
};

// A window after its first poll: WiMAX with public wireless LAN offered, radio level 5, 80 %.
struct Opened {
  // The status is set before Open so that the first poll reads it. ASSERT macros cannot be used in
  // a constructor, so Settle's result is kept in ready, and each test that makes an Opened asserts
  // it first.
  Opened() {
    harness.router.SetStatus(MakeStatus());
    window = &harness.Open();
    ready = harness.Settle();
    window->show();
    test::ProcessPending();
  }
  // Qt keeps ownership of the interface, so callers must not delete it.
  QAccessibleInterface* Accessible(int id) const {
    return QAccessible::queryAccessibleInterface(window->GetDlgItem(id));
  }
  // Another status, read by the reload button.
  bool Poll(const RouterStatus& status) {
    harness.router.SetStatus(status);
    window->controller().OnButton(IDC_RELOAD);
    return harness.Settle();
  }
  // The order matters: tests use the index as the number of the detail line, for example lines[3]
  // for the firmware version.
  std::vector<AccessibleTextLine*> Lines() const {
    const QList<AccessibleTextLine*> found =
        window->clientArea().findChildren<AccessibleTextLine*>();
    return {found.begin(), found.end()};
  }

  WindowHarness harness;
  MainWindow* window = nullptr;
  bool ready = false;
};

TEST_F(MainWindowAccessibility, WindowControlsHaveTheirRolesNamesAndValues) {
  Opened o;
  ASSERT_TRUE(o.ready);
  QAccessibleInterface* antenna = o.Accessible(IDC_ANTENNA);
  ASSERT_NE(antenna, nullptr);
  EXPECT_EQ(antenna->role(), QAccessible::StaticText);
  // Radio level 5 of the status is reported as 4: name and value follow the bars shown, not the
  // raw level.
  EXPECT_EQ(antenna->text(QAccessible::Name), QStringLiteral("電波レベル 4"));
  ASSERT_NE(antenna->valueInterface(), nullptr);
  EXPECT_EQ(antenna->valueInterface()->currentValue().toInt(), 4);
  EXPECT_EQ(antenna->valueInterface()->maximumValue().toInt(), 5);
  EXPECT_TRUE(antenna->state().readOnly);
  antenna->valueInterface()->setCurrentValue(1);  // the router decides, not the reader
  EXPECT_EQ(antenna->valueInterface()->currentValue().toInt(), 4);

  QAccessibleInterface* battery = o.Accessible(IDC_BATTERY);
  ASSERT_NE(battery, nullptr);
  EXPECT_EQ(battery->role(), QAccessible::StaticText);
  EXPECT_EQ(battery->text(QAccessible::Name), QStringLiteral("バッテリ残量 80％"));
  ASSERT_NE(battery->valueInterface(), nullptr);
  EXPECT_EQ(battery->valueInterface()->currentValue().toInt(), 80);

  QAccessibleInterface* connection = o.Accessible(IDC_CONNECT_STATUS);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->role(), QAccessible::StaticText);
  EXPECT_EQ(connection->text(QAccessible::Name), QStringLiteral("WiMAX で接続中"));
  // A connection is named but has no number, so no value interface is offered; the change test
  // below likewise expects no ValueChanged from it.
  EXPECT_EQ(connection->valueInterface(), nullptr);

  QAccessibleInterface* notice = o.Accessible(IDC_NOTICE);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->role(), QAccessible::StatusBar);
  ASSERT_NE(notice->textInterface(), nullptr);
  EXPECT_EQ(notice->text(QAccessible::Name), QString());  // notice 0, one blank

  const struct {
    int id;
    const char* name;
    const char* key;
  } buttons[] = {
      {IDC_RELOAD, "再読み込み", "Alt+G"}, {IDC_SWITCH, "接続先の切り替え", "Alt+W"},
      {IDC_DETAIL, "詳細の表示", "Alt+D"}, {IDC_STANDBY, "休止状態(T)", "Alt+T"},
      {IDC_REBOOT, "再起動(R)", "Alt+R"},  {IDC_CHECK, "接続確認(C)", "Alt+C"},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    QAccessibleInterface* button = o.Accessible(b.id);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name).toStdString(), b.name);
    // The mnemonic stays the button's shortcut, reported with its press action.
    EXPECT_EQ(static_cast<QAbstractButton*>(o.window->GetDlgItem(b.id))->shortcut(),
              QKeySequence(QString::fromUtf8(b.key)));
  }
  QAccessibleInterface* reload = o.Accessible(IDC_RELOAD);
  ASSERT_NE(reload->actionInterface(), nullptr);
  EXPECT_EQ(
      reload->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
      QStringList(QStringLiteral("Alt+G")));
}

TEST_F(MainWindowAccessibility, NoticeTextLiesWhereTheBarPaintsIt) {
  Opened o;
  ASSERT_TRUE(o.ready);
  auto* bar = static_cast<NoticeBar*>(o.window->GetDlgItem(IDC_NOTICE));
  bar->text = QStringLiteral("取得中...");
  bar->Refresh();
  QAccessibleTextInterface* text = o.Accessible(IDC_NOTICE)->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->characterCount(), 6);
  EXPECT_EQ(text->text(0, 2), QStringLiteral("取得"));
  // The end is cut to the length: of the 6 characters, offsets 4 and 5 are the last two dots.
  EXPECT_EQ(text->text(4, 99), QStringLiteral(".."));
  const QRect first = text->characterRect(0);
  // characterRect answers in screen coordinates, so the bar's rectangle is mapped to the screen
  // before the two are compared.
  const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
  EXPECT_TRUE(barOnScreen.contains(first)) << "first character inside the bar";
  EXPECT_EQ(first.left() - barOnScreen.left(), NoticeBar::kTextX);
  EXPECT_LT(first.right(), text->characterRect(1).left());
  EXPECT_EQ(text->offsetAtPoint(text->characterRect(3).center()), 3);
  // Offset 6 is one past the last character and has no rectangle.
  EXPECT_TRUE(text->characterRect(6).isEmpty());
}

TEST_F(MainWindowAccessibility, DetailButtonAndLinesFollowTheDetailArea) {
  Opened o;
  ASSERT_TRUE(o.ready);
  const std::vector<AccessibleTextLine*> lines = o.Lines();
  ASSERT_EQ(lines.size(), 4u);
  for (AccessibleTextLine* line : lines) EXPECT_FALSE(line->isVisible());

  o.window->ToggleDetailArea();
  EXPECT_EQ(o.window->GetDlgItem(IDC_DETAIL)->accessibleName(), QStringLiteral("詳細を閉じる"));
  // The strings the window paints, taken after the toggle; each label's name must equal the one at
  // the same index.
  const auto& painted = o.window->controller().presentation().detailLines;
  const QFontMetrics metrics(o.window->clientArea().detailFont());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(lines[i]->isVisible());
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(lines[i]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->role(), QAccessible::StaticText);
    EXPECT_EQ(line->text(QAccessible::Name).toStdString(), painted[i]);
    // Over the painted line: at x 10 and the line's top in the detail area.
    EXPECT_EQ(lines[i]->geometry().topLeft(),
              QPoint(ClientArea::kDetailLineX, 180 + ClientArea::kDetailLineTops[i]));
    EXPECT_EQ(lines[i]->height(), metrics.height());
  }
  EXPECT_EQ(lines[0]->text(), QStringLiteral("WAN側IPアドレス： 10.64.12.7"));

  // The labels paint nothing: the window looks the same with and without them.
  const QImage with = test::Grab(o.window->clientArea());
  // Hides only the labels; the detail area stays open, so any difference between the pictures
  // would come from them.
  for (AccessibleTextLine* line : lines) line->hide();
  const QImage without = test::Grab(o.window->clientArea());
  EXPECT_EQ(with, without);
  // Shown again so that the last check proves that closing the area hides them, not this test.
  for (AccessibleTextLine* line : lines) line->show();

  o.window->ToggleDetailArea();
  EXPECT_EQ(o.window->GetDlgItem(IDC_DETAIL)->accessibleName(), QStringLiteral("詳細の表示"));
  for (AccessibleTextLine* line : lines) EXPECT_FALSE(line->isVisible());
}

TEST_F(MainWindowAccessibility, DetailLabelsTakeTheWidthOfTheirTextInTheirFont) {
  test::EnsureApplication();
  // Declared before labels, which is given its address, and so destroyed after it.
  QWidget parent;
  DetailLineLabels labels(&parent);
  QFont font = parent.font();
  const std::array<int, 4> tops{10, 25, 40, 55};
  // Captures font by reference, so it measures with the size set in the current step.
  const auto widthOf = [&](const std::string& text) {
    return QFontMetrics(font).horizontalAdvance(QString::fromStdString(text));
  };
  // Each step changes at most one thing from the one before: the text, nothing, then the font. The
  // last step keeps the text, so a width remembered by text alone would fail there.
  const struct {
    const char* what;
    std::array<std::string, 4> lines;
    int pointSize;
  } steps[] = {
      {"first", {"WAN 10.64.12.7", "a", "b", "c"}, 12},
      {"a longer line", {"WAN 10.64.123.254", "a", "b", "c"}, 12},
      {"the same again", {"WAN 10.64.123.254", "a", "b", "c"}, 12},
      {"a larger font", {"WAN 10.64.123.254", "a", "b", "c"}, 20},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    font.setPointSize(step.pointSize);
    labels.Update(step.lines, true, QPoint(0, 180), 10, tops, font);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(labels.line(i).width(), widthOf(step.lines[i])) << i;
      EXPECT_EQ(labels.line(i).height(), QFontMetrics(font).height()) << i;
    }
  }
}

TEST_F(MainWindowAccessibility, DetailMnemonicStillOpensTheArea) {
  Opened o;
  ASSERT_TRUE(o.ready);
  o.window->activateWindow();
  // A shortcut works only in an active window, so the key press must wait for that.
  ASSERT_TRUE(QTest::qWaitForWindowActive(o.window));
  QTest::keyClick(o.window, Qt::Key_D, Qt::AltModifier);
  // The area may open after the key event has returned, so this waits up to 5 seconds for it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return o.window->detailOpen(); }, 5000));
  EXPECT_EQ(o.window->GetDlgItem(IDC_DETAIL)->accessibleName(), QStringLiteral("詳細を閉じる"));
}

TEST_F(MainWindowAccessibility, ChangesAreAnnouncedOnceAndTicksAnnounceNothing) {
  Opened o;
  ASSERT_TRUE(o.ready);
  QWidget* antenna = o.window->GetDlgItem(IDC_ANTENNA);
  QWidget* battery = o.window->GetDlgItem(IDC_BATTERY);
  QWidget* connection = o.window->GetDlgItem(IDC_CONNECT_STATUS);
  QWidget* notice = o.window->GetDlgItem(IDC_NOTICE);
  const std::vector<AccessibleTextLine*> lines = o.Lines();
  // Made once the window has settled, so the events of its opening are not counted.
  EventRecorder events;

  // Ticks that change nothing say nothing.
  for (int tick = 0; tick < 5; ++tick) {
    // Calls the timer's handler directly, so no real second has to pass; ProcessPending then
    // delivers what the tick may have queued.
    o.window->controller().OnTimer(kTimerSecond);
    test::ProcessPending();
  }
  for (QObject* control : {antenna, battery, connection, notice}) {
    EXPECT_TRUE(events.Of(control).empty()) << control->objectName().toStdString();
  }

  // Public wireless LAN, radio level 4 (three bars), 50 %.
  ASSERT_TRUE(o.Poll(MakeStatus(5, 50, 1, 4)));
  EXPECT_EQ(events.Count(antenna, QAccessible::NameChanged), 1);
  EXPECT_EQ(events.Count(antenna, QAccessible::ValueChanged), 1);
  EXPECT_EQ(events.Count(battery, QAccessible::NameChanged), 1);
  ASSERT_EQ(events.Count(battery, QAccessible::ValueChanged), 1);
  // back() is the battery's last event, so its value change must come after its name change; a
  // name event holds no value and would read as 0.
  EXPECT_EQ(events.Of(battery).back().value.toInt(), 50);
  EXPECT_EQ(events.Count(connection, QAccessible::NameChanged), 1);
  EXPECT_EQ(events.Count(connection, QAccessible::DescriptionChanged), 1);
  EXPECT_EQ(events.Count(connection, QAccessible::ValueChanged), 0);
  // The notice went to "取得中..." and back to nothing, each as a name and a text change.
  std::vector<QString> noticeTexts;
  for (const Recorded& e : events.Of(notice)) {
    if (e.type == QAccessible::TextUpdated) noticeTexts.push_back(e.text);
  }
  // The second text is empty because text holds what was inserted, and clearing the notice inserts
  // nothing.
  EXPECT_EQ(noticeTexts, (std::vector<QString>{QStringLiteral("取得中..."), QString()}));
  EXPECT_EQ(events.Count(notice, QAccessible::NameChanged), 2);
  for (AccessibleTextLine* line : lines) EXPECT_TRUE(events.Of(line).empty());

  // The same status again: only the notice speaks.
  events.Clear();
  ASSERT_TRUE(o.Poll(MakeStatus(5, 50, 1, 4)));
  for (QObject* control : {antenna, battery, connection}) {
    EXPECT_TRUE(events.Of(control).empty()) << control->objectName().toStdString();
  }
  // Each poll puts the fetching text up and takes it down again: two name changes even when the
  // status is the same.
  EXPECT_EQ(events.Count(notice, QAccessible::NameChanged), 2);

  // A detail line that changes is announced, the others not.
  events.Clear();
  RouterStatus other = MakeStatus(5, 50, 1, 4);
  other.firmware_version = "2.4.0";
  ASSERT_TRUE(o.Poll(other));
  // The firmware version is in the last of the four lines, so lines[3] is the one that changes,
  // and it is announced though the area is closed.
  EXPECT_EQ(events.Count(lines[3], QAccessible::NameChanged), 1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(events.Of(lines[i]).empty()) << i;
}

}  // namespace
}  // namespace korvo
