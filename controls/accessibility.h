// What screen readers are told about the main window's controls. Every text comes from the
// values the control paints (its model, its state, its notice text), read when asked, so the
// accessible tree and the screen never disagree. Changes are announced only when what a
// control says really changed: the window redraws every second, and an announcement at each
// redraw would drown everything else a screen reader has to say.
#pragma once

#include <QFont>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QAccessibleEvent;

namespace korvo {

class RadioAntenna;
class Battery;

// A value a control shows as a number, for the accessible value interface.
struct AccessibleValue {
  int minimum = 0;
  int maximum = 0;
  int current = 0;
  bool operator==(const AccessibleValue&) const = default;
};

// What one control says: its name, its description and, for the gauges, its value.
struct AccessibleSnapshot {
  QString name;
  QString description;
  std::optional<AccessibleValue> value;
  bool operator==(const AccessibleSnapshot&) const = default;
};

// "電波レベル N" for N lit bars, "電波レベル 圏外" for the faded picture of a level without
// bars, "電波レベル 不明" while there is no valid reading. The value is the number of lit
// bars, 0 to 5.
AccessibleSnapshot AntennaAccessible(const RadioAntenna& antenna);
// "バッテリ残量 70％", "バッテリ残量 充電中" or "バッテリ残量 不明". The value is the percentage,
// while charging the gauge's fill in tenths as percent, 0 when unknown.
AccessibleSnapshot BatteryAccessible(const Battery& battery);
// "インターネット未接続", "公衆無線LAN で接続中", "WiMAX で接続中", or "接続状態 不明" for the
// empty strip; the description names the connection the strip offers besides.
AccessibleSnapshot ConnectionAccessible(int32_t state);
// The notice without its surrounding blanks: notice 0 is one blank and says nothing.
AccessibleSnapshot NoticeAccessible(const QString& text);

// The picture buttons keep their resource names as texts for the mnemonics; these are the
// names they are heard by. Empty for other controls.
QString AccessibleButtonName(int controlId, bool detailOpen);

// Lets Qt ask this file for the interfaces of the controls (once per process; every control
// calls it when constructed) and remembers what `control` says now, so that only later
// changes are announced.
void AttachAccessibility(QWidget* control);
// Called where a control's values were set: raises the name, description, value and text
// events for what changed since the last call, nothing when nothing changed.
void AnnounceAccessibleChanges(QWidget* control);

// Sees every change event the controls raise, before Qt hands it to an assistive technology
// and also while none listens (Qt then drops them): for tests. Returns the observer before.
using AccessibleEventObserver = void (*)(QAccessibleEvent* event);
AccessibleEventObserver SetAccessibleEventObserver(AccessibleEventObserver observer);

// One line of text that its parent paints, in the accessible tree as a label with the line's
// text. It paints nothing and lets the mouse through, so the screen stays exactly as the
// parent draws it.
class AccessibleTextLine : public QWidget {
  Q_OBJECT

 public:
  explicit AccessibleTextLine(QWidget* parent = nullptr);

  // Announced when it changed.
  void SetText(const QString& text);
  const QString& text() const { return text_; }

 private:
  QString text_;
};

// The main window's four detail lines as labels, at the places and with the texts the window
// paints. A line is in the tree while the detail area is open and the line has a text.
class DetailLineLabels {
 public:
  explicit DetailLineLabels(QWidget* parent);

  // `origin` is the detail area's top-left corner in the parent; line i is at (x, tops[i])
  // from there, drawn in `font`.
  void Update(const std::array<std::string, 4>& lines, bool shown, QPoint origin, int x,
              const std::array<int, 4>& tops, const QFont& font);
  AccessibleTextLine& line(std::size_t index) { return *lines_.at(index); }

 private:
  std::array<AccessibleTextLine*, 4> lines_{};  // owned by the parent
  // Each line's text width in `font_`: the lines are placed at every poll, and measuring a
  // text shapes it again.
  std::array<int, 4> widths_{};
  std::optional<QFont> font_;
};

}  // namespace korvo
