/*
 * Turns the values the indicators paint into names, descriptions and numbers, hands them to Qt's
 * accessibility layer and raises events for what changed. SnapshotOf maps a widget to what it
 * says; the interfaces call it at every query and keep no copy. A child object of each control
 * holds the snapshot last announced. Attaching stores the first snapshot without an event, and
 * each later announcement compares with the stored one and replaces it. The factory and the event
 * observer are shared by the whole process.
 */
#include "controls/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <algorithm>
#include <mutex>
#include <utility>

#include "controller/indicator_rules.h"
#include "controls/antenna_indicator.h"
#include "controls/battery_indicator.h"
#include "controls/connection_strip.h"
#include "controls/notice_bar.h"
#include "platform/ui_text.h"
#include "res/resource_ids.h"
#include "res/strings.h"

namespace korvo {
namespace {

// Both the top of the gauge's range and the count of lit pictures after IDB_ANTENNA_0, so those
// picture numbers have to be consecutive.
constexpr int kAntennaBars = 5;
const char kStateName[] = "korvoAccessibleState";

// What a control said when it was last announced; a child of the control, so it goes with it.
class AnnouncedState : public QObject {
 public:
  AnnouncedState(QObject* parent, AccessibleSnapshot snapshot)
      : QObject(parent), said(std::move(snapshot)) {
    // StateOf finds the object by this name. The class has no Q_OBJECT, so a search by type could
    // not tell it from other QObjects.
    setObjectName(QLatin1String(kStateName));
  }
  AccessibleSnapshot said;
};

// Empty for a widget of no known kind; callers then fall back to Qt's own answer or do nothing. A
// new kind of control needs a branch here and one in ControlsFactory.
std::optional<AccessibleSnapshot> SnapshotOf(const QWidget* widget) {
  if (const auto* antenna = qobject_cast<const AntennaIndicator*>(widget)) {
    return AntennaAccessible(antenna->model());
  }
  if (const auto* battery = qobject_cast<const BatteryIndicator*>(widget)) {
    return BatteryAccessible(battery->model());
  }
  if (const auto* connection = qobject_cast<const ConnectionStrip*>(widget)) {
    return ConnectionAccessible(connection->state);
  }
  if (const auto* notice = qobject_cast<const NoticeBar*>(widget)) {
    return NoticeAccessible(notice->text);
  }
  if (const auto* line = qobject_cast<const AccessibleTextLine*>(widget)) {
    return AccessibleSnapshot{line->text(), {}, {}};
  }
  return std::nullopt;
}

// An indicator or a painted line: a label whose name and description are what it shows, with
// the number of a gauge as a read-only value.
class ShownValueAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  ShownValueAccessible(QWidget* widget, QAccessible::Role role, bool hasValue)
      : QAccessibleWidget(widget, role), hasValue_(hasValue) {}

  // Roles other than name, description and value, and widgets without a snapshot, get
  // QAccessibleWidget's answer. A control without a number returns an empty value text.
  QString text(QAccessible::Text t) const override {
    const std::optional<AccessibleSnapshot> shown = SnapshotOf(widget());
    if (!shown) return QAccessibleWidget::text(t);
    switch (t) {
      case QAccessible::Name:
        return shown->name;
      case QAccessible::Description:
        return shown->description;
      case QAccessible::Value:
        return shown->value ? QString::number(shown->value->current) : QString();
      default:
        return QAccessibleWidget::text(t);
    }
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
  }

  // The class inherits the value interface even for controls without a number, so it is withheld
  // here; otherwise they would be read as 0 in a range of 0 to 0. The cast matters because the
  // result travels as void* and must already point at the value base.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface && hasValue_) {
      return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QVariant currentValue() const override { return Value().current; }
  // The router decides these values; nothing is set from outside.
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return Value().maximum; }
  QVariant minimumValue() const override { return Value().minimum; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  // All zeros when the control has no number, so the value methods never dereference an empty
  // optional.
  AccessibleValue Value() const {
    const std::optional<AccessibleSnapshot> shown = SnapshotOf(widget());
    return shown && shown->value ? *shown->value : AccessibleValue{};
  }

  bool hasValue_;
};

// The notice bar: a status bar whose name and text are the notice, so that its changes reach
// a screen reader as text changes too.
class NoticeBarAccessible : public ShownValueAccessible, public QAccessibleTextInterface {
 public:
  // Offers no value interface; the notice is exposed through the text interface instead.
  explicit NoticeBarAccessible(NoticeBar* bar)
      : ShownValueAccessible(bar, QAccessible::StatusBar, false) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return ShownValueAccessible::interface_cast(type);
  }

  // The bar has neither caret nor selection, but the caller reads both offsets, so they are always
  // written.
  void selection(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}

  using ShownValueAccessible::text;  // the name and description texts stay as they are
  // The start is clamped first and then serves as the lower bound for the end, so the length
  // cannot be negative. In a text of 5 characters, 3 to 99 gives the last two, and 4 to 2 gives an
  // empty string.
  QString text(int startOffset, int endOffset) const override {
    const QString all = Shown();
    startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
    endOffset = std::clamp(endOffset, startOffset, static_cast<int>(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Shown().size()); }

  // Where the bar paints the character, on the screen.
  QRect characterRect(int offset) const override {
    // Offsets count in the trimmed text, while the bar paints the untrimmed one, so the width of
    // the leading blanks is added. The text before the character is measured as one piece, and
    // only the corner needs mapping to the screen.
    const QString all = Shown();
    if (offset < 0 || offset >= all.size()) return {};
    const QFontMetrics metrics(Bar()->textFont);
    const int left =
        NoticeBar::kTextX + PaintedOffset() + metrics.horizontalAdvance(all.left(offset));
    const QRect local(left, NoticeBar::kTextY, metrics.horizontalAdvance(all.at(offset)),
                      metrics.height());
    return QRect(Bar()->mapToGlobal(local.topLeft()), local.size());
  }
  // Tries the characters from the front, so the first match wins where rectangles overlap; -1 when
  // the point lies on none.
  int offsetAtPoint(const QPoint& point) const override {
    const QString all = Shown();
    for (int i = 0; i < all.size(); ++i) {
      if (characterRect(i).contains(point)) return i;
    }
    return -1;
  }
  void scrollToSubstring(int, int) override {}
  // Reports the whole text as a single run without attributes, so a reader walking from run to run
  // reaches the end in one step.
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }

 private:
  // The cast holds because the constructor accepts only a NoticeBar.
  const NoticeBar* Bar() const { return static_cast<const NoticeBar*>(widget()); }
  QString Shown() const { return ShownValueAccessible::text(QAccessible::Name); }
  // The blanks cut off the front of the painted text push the rest to the right.
  int PaintedOffset() const {
    // QString::trimmed also goes by isSpace, so this counts exactly the blanks missing from the
    // front of Shown(). For two blanks followed by "AB" the result is the width of the two blanks.
    const QString& painted = Bar()->text;
    qsizetype blanks = 0;
    while (blanks < painted.size() && painted.at(blanks).isSpace()) ++blanks;
    return QFontMetrics(Bar()->textFont).horizontalAdvance(painted.left(blanks));
  }
};

// Goes by the object's real type and ignores the class name Qt passes. A null result leaves the
// object to Qt's other factories and its default interface.
QAccessibleInterface* ControlsFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (auto* bar = qobject_cast<NoticeBar*>(widget)) return new NoticeBarAccessible(bar);
  if (qobject_cast<AntennaIndicator*>(widget) != nullptr ||
      qobject_cast<BatteryIndicator*>(widget) != nullptr) {
    return new ShownValueAccessible(widget, QAccessible::StaticText, true);
  }
  if (qobject_cast<ConnectionStrip*>(widget) != nullptr ||
      qobject_cast<AccessibleTextLine*>(widget) != nullptr) {
    return new ShownValueAccessible(widget, QAccessible::StaticText, false);
  }
  return nullptr;
}

// Looks at direct children only, so a parent never picks up the state of a control nested in it.
// Null until the control has been attached.
AnnouncedState* StateOf(QWidget* control) {
  return dynamic_cast<AnnouncedState*>(
      control->findChild<QObject*>(QLatin1String(kStateName), Qt::FindDirectChildrenOnly));
}

AccessibleEventObserver eventObserver = nullptr;

// Every event of this code leaves through here, so the observer misses none.
void Deliver(QAccessibleEvent& event) {
  if (eventObserver != nullptr) eventObserver(&event);
  QAccessible::updateAccessibility(&event);
}

void Raise(QWidget* control, QAccessible::Event type) {
  QAccessibleEvent event(control, type);
  Deliver(event);
}

}  // namespace

// The value starts at 0 of 5 and stays there for both an unknown and a missing signal, so only the
// name tells these apart. Picture IDB_ANTENNA_0 + 3 gives the value 3 and the name for level 3.
AccessibleSnapshot AntennaAccessible(const RadioAntenna& antenna) {
  AccessibleSnapshot shown;
  shown.value = AccessibleValue{0, kAntennaBars, 0};
  const int picture = antenna.PictureId();
  if (antenna.unavailable) {
    shown.name = Text(kNameSignalUnknown);
  } else if (picture >= IDB_ANTENNA_0 && picture <= IDB_ANTENNA_0 + kAntennaBars) {
    shown.value->current = picture - IDB_ANTENNA_0;
    shown.name = Text(kNameSignalLevel, {QString::number(shown.value->current)});
  } else {
    // The faded picture with a reading: a level that lights no bar at all.
    shown.name = Text(kNameNoSignal);
  }
  return shown;
}

AccessibleSnapshot BatteryAccessible(const Battery& battery) {
  AccessibleSnapshot shown;
  shown.value = AccessibleValue{0, 100, 0};
  // The order of the caption's rule: no reading before charging before the percentage.
  if (battery.unavailable) {
    shown.name = Text(kNameBatteryUnknown);
  } else if (battery.charging) {
    shown.name = Text(kNameBatteryCharging);
    // The percentage is -1 while charging, so the number comes from the gauge step: step 7 gives
    // 70.
    shown.value->current = std::clamp(battery.level, 0, 10) * 10;
  } else {
    shown.name =
        Text(kNameBatteryPercent, {ToQString(FormatNumber(LoadString(kPercent), battery.percent))});
    // Keeps the number inside the announced range; the name carries the percentage as it was
    // given.
    shown.value->current = std::clamp(battery.percent, 0, 100);
  }
  return shown;
}

AccessibleSnapshot ConnectionAccessible(int32_t state) {
  AccessibleSnapshot shown;
  // By the picture the strip shows, so every state without one of its own reads as the empty
  // strip does.
  switch (ConnectionPicture(state)) {
    case IDB_CONNECT_NONE:
      shown.name = Text(kNoInternet);
      break;
    case IDB_CONNECT_LAN:
      shown.name = Text(kNameOnPublicLan);
      shown.description = Text(kNameCanSwitchToWimax);
      break;
    case IDB_CONNECT_WIMAX:
      shown.name = Text(kNameOnWimax);
      shown.description = Text(kNameCanSwitchToLan);
      break;
    case IDB_CONNECT_WIMAX_ONLY:
      // Same name as the picture above but no description, since this one offers no switch.
      shown.name = Text(kNameOnWimax);
      break;
    default:
      shown.name = Text(kNameConnectionUnknown);
      break;
  }
  return shown;
}

AccessibleSnapshot NoticeAccessible(const QString& text) {
  return AccessibleSnapshot{text.trimmed(), {}, {}};
}

// The details button is named after what a click will do, so its name has to be fetched again
// whenever the area opens or closes.
QString AccessibleButtonName(int controlId, bool detailOpen) {
  switch (controlId) {
    case IDC_RELOAD:
      return Text(kNameReload);
    case IDC_SWITCH:
      return Text(kNameSwitch);
    case IDC_DETAIL:
      return Text(detailOpen ? kNameHideDetails : kNameShowDetails);
    default:
      return {};
  }
}

// Call it from the constructor body of the control's own class: during a base constructor
// qobject_cast does not yet see the derived type, and no snapshot would be stored. A repeated call
// keeps the old snapshot, so a pending change is still announced later.
void AttachAccessibility(QWidget* control) {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(ControlsFactory); });
  if (StateOf(control) != nullptr) return;
  if (std::optional<AccessibleSnapshot> shown = SnapshotOf(control)) {
    new AnnouncedState(control, std::move(*shown));
  }
}

void AnnounceAccessibleChanges(QWidget* control) {
  const std::optional<AccessibleSnapshot> now = SnapshotOf(control);
  if (!now) return;
  AnnouncedState* state = StateOf(control);
  if (state == nullptr) {
    AttachAccessibility(control);
    return;
  }
  // The new snapshot is stored before any event goes out, so a listener that leads back here does
  // not announce the same change twice.
  const AccessibleSnapshot before = std::exchange(state->said, *now);
  if (before.name != now->name) {
    Raise(control, QAccessible::NameChanged);
    if (qobject_cast<NoticeBar*>(control) != nullptr) {
      // Reported as a replacement of the whole text from position 0.
      QAccessibleTextUpdateEvent event(control, 0, before.name, now->name);
      Deliver(event);
    }
  }
  if (before.description != now->description) Raise(control, QAccessible::DescriptionChanged);
  // Compared apart from the name: a battery going from 70 percent to charging at step 7 keeps the
  // value 70 and raises only the name event.
  if (now->value && before.value != now->value) {
    QAccessibleValueChangeEvent event(control, now->value->current);
    Deliver(event);
  }
}

AccessibleEventObserver SetAccessibleEventObserver(AccessibleEventObserver observer) {
  return std::exchange(eventObserver, observer);
}

AccessibleTextLine::AccessibleTextLine(QWidget* parent) : QWidget(parent) {
  // The parent paints the line; this widget only marks where it is.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  AttachAccessibility(this);
}

void AccessibleTextLine::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  AnnounceAccessibleChanges(this);
}

// The explicit hide keeps the lines hidden when the parent is shown, until Update makes them
// visible.
DetailLineLabels::DetailLineLabels(QWidget* parent) {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    lines_[i] = new AccessibleTextLine(parent);
    lines_[i]->setObjectName(QStringLiteral("detailLine%1").arg(i + 1));
    lines_[i]->hide();
  }
}

void DetailLineLabels::Update(const std::array<std::string, 4>& lines, bool shown, QPoint origin,
                              int x, const std::array<int, 4>& tops, const QFont& font) {
  const QFontMetrics metrics(font);
  const bool newFont = !font_.has_value() || *font_ != font;
  if (newFont) font_ = font;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    AccessibleTextLine& line = *lines_[i];
    const QString text = ToQString(lines[i]);
    // Must come before SetText, after which the texts would always match and the old width would
    // stay. The first call has no stored font and so measures every line; an empty text still gets
    // a width of 1.
    if (newFont || text != line.text()) widths_[i] = std::max(1, metrics.horizontalAdvance(text));
    line.SetText(text);
    line.setGeometry(origin.x() + x, origin.y() + tops[i], widths_[i], metrics.height());
    line.setVisible(shown && !text.isEmpty());
  }
}

}  // namespace korvo
