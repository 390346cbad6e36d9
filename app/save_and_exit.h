// The main window's saves of the settings and its end. A save that fails is told with saving
// again offered, or on the desktop where nobody may be there to answer a box (the session
// ending, a signal, the window going away). Once the end is under way the dialogs and boxes
// open on the window are closed and no new box holds the end up.
#pragma once

#include <QPoint>
#include <atomic>
#include <functional>
#include <string>

#include "controller/failure_messages.h"
#include "settings/app_settings.h"

class QWidget;

namespace korvo {

class MessageBoxes;
class TrayPresenter;

class SaveAndExit {
 public:
  // The longest one keyring call may take while the settings are saved at the end.
  static constexpr int kEndKeyringTimeoutMs = 300;

  // Saves `settings` (the controller's copy) into `files`, with the window's position at the
  // end. Boxes go to `messages` over `window`, desktop notifications through `tray`;
  // `windowGoing` is set once the window is being destroyed. Every argument must outlive this.
  SaveAndExit(QWidget& window, const SettingsFiles& files, AppSettings& settings,
              MessageBoxes* messages, TrayPresenter& tray, std::function<QPoint()> windowPos,
              const std::atomic<bool>& windowGoing);

  // The settings have been loaded: from now on the end saves them.
  void SettingsLoaded() { loaded_ = true; }
  // The administrator password changed since the file last took it.
  void NotePasswordChanged() { passwordUnsaved_ = true; }

  // The options flow's save: a failure is told and saving again offered; false when the
  // settings stay unsaved.
  bool SaveWhileRunning();
  // The exit: closes what is open on the window, then saves, a failure told with saving again
  // offered (on the desktop only, when the end is unattended). False while an earlier end is
  // still saving (its box may be open): that end goes on.
  bool End();
  // A signal ends the program: no box waits for an answer.
  void MarkUnattended() { unattended_ = true; }
  // The desktop session is ending: position and settings are saved, a failure told on the
  // desktop, as the session will not wait for a box.
  void SaveAtSessionEnd();
  // The window is going: the settings are saved unless the exit saved them already; only the
  // desktop can still be told what failed.
  void SaveAtWindowEnd();

  // The end is under way: open dialogs and boxes have been closed and no new ones are shown.
  bool ending() const { return ending_; }

 private:
  // The settings as they stand, with what became of the administrator password noted.
  SaveResult SaveNow();
  // The same with the window's position and a short keyring time-out, so a slow keyring
  // cannot hold the end up.
  SaveResult SaveAtEnd();
  // Whether a result leaves nothing unsaved that matters.
  bool SavedEnough(const SaveResult& result) const;
  // A failure told with saving again offered (true: save again).
  bool OfferToSaveAgain(const SaveResult& result, SaveMoment moment);
  // A failure told on the desktop, once for the same failure.
  void TellOnDesktop(const SaveResult& result);
  // Closes the dialogs and message boxes open on the window, as their close boxes would.
  void CloseOpenDialogs();

  QWidget& window_;
  const SettingsFiles& files_;
  AppSettings& settings_;
  MessageBoxes* messages_;
  TrayPresenter& tray_;
  std::function<QPoint()> windowPos_;
  const std::atomic<bool>& windowGoing_;
  bool loaded_ = false;
  bool passwordUnsaved_ = false;
  bool ending_ = false;
  bool endSaving_ = false;          // the exit save runs (its box may be open)
  bool endSaved_ = false;           // the exit saved, or the user let it go unsaved
  bool unattended_ = false;         // a signal ends the program: no box waits for an answer
  std::string lastDesktopFailure_;  // the save failure last told on the desktop
};

}  // namespace korvo
