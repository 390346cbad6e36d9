// A dialog that keeps its child controls by number, converts dialog units with the base
// units of its font and dispatches numbered timers to OnTimer.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <map>

namespace korvo {

class DialogBase : public QDialog {
  Q_OBJECT

 public:
  explicit DialogBase(QWidget* parent = nullptr);
  ~DialogBase() override;

  // Child controls by id. Registering an id again replaces the control; a control that is
  // destroyed drops out of the registry by itself.
  void SetDlgItem(int id, QWidget* control);
  QWidget* GetDlgItem(int id) const;
  template <typename T>
  T* GetDlgItemAs(int id) const {
    return qobject_cast<T*>(GetDlgItem(id));
  }

  // Dialog base units of `font`: the average width of the Latin letters (rounded) and the
  // character height, as Windows computes them.
  static QSize BaseUnits(const QFont& font);
  // Dialog units to pixels: x and width * base width / 4, y and height * base height / 8,
  // each rounded half away from zero.
  static QRect MapDialogRect(const QRect& dialogUnits, QSize baseUnits);
  // With the base units set below, or else those of the dialog's font.
  QRect MapDialogRect(const QRect& dialogUnits) const;
  // The base units of the template's font as it was laid out, where the font that draws the
  // text measures differently (platform/fonts.h, TemplateMetricsFont).
  void SetBaseUnits(QSize baseUnits) { baseUnits_ = baseUnits; }

  // Numbered timers. Setting a running id again restarts it with the new interval.
  void SetTimer(int id, int intervalMs);
  void KillTimer(int id);
  bool IsTimerRunning(int id) const;

 protected:
  virtual void OnTimer(int id);
  void timerEvent(QTimerEvent* event) override;

 private:
  std::map<int, QPointer<QWidget>> items_;
  std::map<int, int> timers_;  // our id -> QObject timer id
  QSize baseUnits_;            // empty: from the font
};

}  // namespace korvo
