// What the controller asks of the main window. MainWindow implements it; tests implement it
// with a recorder. Every call is made on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "res/message_kinds.h"
#include "res/string_ids.h"

namespace korvo {

class View {
 public:
  virtual ~View() = default;

  // Controls by id (res/resource_ids.h).
  virtual void ShowControl(int id, bool show) = 0;
  virtual void EnableControl(int id, bool enable) = 0;
  // Moves the keyboard focus to a control, as the dialog's next-control message does.
  virtual void FocusControl(int id) = 0;

  // A modal message box with the text of string `stringId`; returns the user's answer.
  virtual MsgAnswer ShowMessage(StringId stringId, MsgButtons buttons, MsgIcon icon) = 0;

  // Repaints: the detail area after new detail lines, every control after a new notice.
  // The window reads what to paint from the controller's presentation.
  virtual void InvalidateDetail() = 0;
  virtual void RedrawControls() = 0;
  // The tray icon's tooltip (plain text, '\n' between lines) and picture number.
  virtual void UpdateTrayIcon(const std::string& tip, int iconId) = 0;

  virtual void OpenUrl(const std::string& url) = 0;
  // Posts a menu command to the window (handled later, on the UI thread).
  virtual void PostCommand(int commandId) = 0;
  // Ends the dialog through the base cancel: the program ends.
  virtual void EndDialog() = 0;
  // The options flow (modal); true unless the user cancelled.
  virtual bool RunOptionsDialog() = 0;
  // Places the window's controls; true once the window had a usable size.
  virtual bool ArrangeLayout() = 0;

  // Timers 1 every 100 ms and 2 every 10 ms. The window dispatches their ticks to the
  // controller's OnTimer(id). The controller starts and stops them: 1 only while a command
  // waits for its restart, 2 from Controller::Start until the layout succeeded.
  virtual void SetTimerRunning(int timerId, bool running) = 0;
  // Timer 0, the one-second tick: fires once, when the controller's clock (Clock::Now) has
  // reached whole second `second`, and is then disarmed; arming it again replaces the moment,
  // none disarms it. A moment already passed fires at once. The window dispatches the tick to
  // OnTimer(0).
  virtual void ArmSecondTimer(std::optional<int64_t> second) = 0;

  // Runs `task` later on the UI thread. Safe to call from any thread; never runs `task` before
  // returning (the caller may hold a lock); tasks posted after the window is gone are dropped.
  virtual void PostToUi(std::function<void()> task) = 0;
};

// Whole seconds of calendar time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t Now() = 0;
  // The same time in milliseconds (Now() is this divided by 1000, rounded down), for a window
  // that arms a timer for the moment a whole second begins.
  virtual int64_t NowMilliseconds() { return Now() * 1000; }
};

}  // namespace korvo
