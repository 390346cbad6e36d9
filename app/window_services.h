// What the main window needs from outside: the router, time, message boxes, modal runs, the
// browser, the tray, the secondary dialogs and the settings files. The
// program passes the real ones; tests pass recorders and scripted answers.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "settings/app_settings.h"

class QWidget;

namespace korvo {

class Clock;
class MessageBoxes;
class ModalRunner;
class TrayIcon;
class RouterOperations;
class UrlOpener;

// Makes the secondary dialogs of the main window.
class WindowDialogs {
 public:
  virtual ~WindowDialogs() = default;
  // The options dialog editing `record`: when it is accepted, `record` holds what the user
  // entered. `setupMode`: the router's first administrator password is taken; `retryMode`:
  // the stored password was refused during a command.
  virtual std::unique_ptr<QDialog> CreateOptionsDialog(QWidget* parent, AppSettings& record,
                                                       bool setupMode, bool retryMode) = 0;
  virtual std::unique_ptr<QDialog> CreateAboutDialog(QWidget* parent) = 0;
};

struct WindowServices {
  RouterOperations* router = nullptr;
  Clock* clock = nullptr;
  MessageBoxes* messages = nullptr;
  ModalRunner* modal = nullptr;
  UrlOpener* urls = nullptr;
  TrayIcon* trayIcon = nullptr;
  WindowDialogs* dialogs = nullptr;
  SettingsFiles settingsFiles;
  // The status history's file; empty: the history is kept in memory only.
  std::string historyPath;
  // Creates (true) or removes (false) the start-with-the-session entry.
  std::function<void(bool create)> updateStartupShortcut;
  // Whether a minimise asked for a moment ago has taken effect. Unset: the window system's
  // own answer where it can give one (platform/window_system.h), else the minimise is trusted.
  std::function<bool(const QWidget& window)> minimizeTookEffect;
};

}  // namespace korvo
