// The main window's commands: menus, the options flow, the three check-mark options, the About
// dialog, the online help and taking the window away or bringing it back. The router buttons
// are the controller's (Controller::OnButton).
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMenuBar>
#include <QTimer>
#include <thread>

#include "app/main_window.h"
#include "platform/menu_builder.h"
#include "platform/modal_runner.h"
#include "platform/url_opener.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"
#include "res/strings.h"
#include "router/router_operations.h"

namespace korvo {
namespace {

// Runs `call` on a thread of its own while this thread keeps painting and running its timers;
// user input waits until it is done.
LinkResult RunAway(const std::function<LinkResult()>& call) {
  LinkResult result = kLinkNoConnection;
  QEventLoop loop;
  std::thread worker([&] {
    result = call();
    // By name: the hand-over then carries none of our data through Qt's queue.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  return result;
}

}  // namespace

void MainWindow::OnCommand(int commandId) {
  switch (commandId) {
    case ID_HELP_ABOUT:
    case ID_SYS_ABOUT:
      ShowAboutDialog();
      break;
    case ID_OPTIONS:
      RunOptionsDialog();
      break;
    case ID_EXIT:
    case ID_TRAY_EXIT:
      EndDialog();  // even when the program is set to stay in the tray
      break;
    case ID_TRAY_RESTORE:
      RestoreOrMinimize();
      break;
    case ID_TOGGLE_STARTUP:
      ToggleStartup();
      break;
    case ID_TOGGLE_KEEP_TASK:
      ToggleKeepTask();
      break;
    case ID_HELP_ONLINE:
      OpenOnlineHelp();
      break;
    case ID_HISTORY:
      history_.ShowWindow();
      break;
    case ID_TOGGLE_DESKTOP_NOTIFICATIONS:
      ToggleDesktopNotifications();
      break;
    default:
      break;
  }
}

void MainWindow::ShowAboutDialog() {
  if (services_.dialogs == nullptr || saveAndExit_.ending()) return;
  std::unique_ptr<QDialog> about = services_.dialogs->CreateAboutDialog(this);
  if (!about) return;
  aboutOpen_ = true;
  tray_.UpdateMenu();
  services_.modal->RunModal(*about);
  aboutOpen_ = false;
  tray_.UpdateMenu();
}

void MainWindow::RestoreOrMinimize() {
  if (isVisible() && !isMinimized()) {
    // Posted, as the system's minimise command would be.
    QTimer::singleShot(0, this, [this] {
      if (!destroying_.load()) TakeWindowAway();
    });
    return;
  }
  BringWindowBack();
}

void MainWindow::TakeWindowAway() {
  const int request = ++windowRequest_;
  if (minimizeSupport_ == MinimizeSupport::Missing) {
    HideToTray();
    return;
  }
  showMinimized();
  if (minimizeSupport_ == MinimizeSupport::Works || !services_.minimizeTookEffect) return;
  // A compositor that minimised the window stops sending it frames: ask for one, so the
  // window system can tell.
  clientArea_.update();
  QTimer::singleShot(kMinimizeCheckMs, this, [this, request] {
    if (destroying_.load() || request != windowRequest_) return;
    if (services_.minimizeTookEffect(*this)) {
      minimizeSupport_ = MinimizeSupport::Works;
      return;
    }
    // Asked to minimise, still on screen: this desktop cannot minimise. From now on the
    // window goes to the tray, as it does when closed with the program kept
    // there.
    minimizeSupport_ = MinimizeSupport::Missing;
    HideToTray();
  });
}

void MainWindow::HideToTray() {
  // No longer minimised, so it comes back as it was; without a tray a hidden
  // window could not be reached again, so it stays.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  if (!tray_.missing()) hide();
  tray_.UpdateMenu();
}

void MainWindow::BringWindowBack() {
  ++windowRequest_;
  showNormal();
  raise();
  activateWindow();
}

bool MainWindow::IsMenuChecked(int commandId) const {
  const QAction* action = menuBar_ != nullptr ? FindCommand(menuBar_, commandId) : nullptr;
  return action != nullptr && action->isCheckable() && action->isChecked() && action->isEnabled();
}

bool MainWindow::SetMenuCheck(int commandId, bool checked) {
  QAction* action = menuBar_ != nullptr ? FindCommand(menuBar_, commandId) : nullptr;
  if (action == nullptr) return false;
  action->setCheckable(true);
  action->setChecked(checked);
  return true;
}

void MainWindow::ToggleStartup() {
  AppSettings& settings = controller_->settings();
  const QAction* action = menuBar_ != nullptr ? FindCommand(menuBar_, ID_TOGGLE_STARTUP) : nullptr;
  if (action == nullptr) {
    // The mark cannot be read: the setting stays, and no entry is left behind.
    if (services_.updateStartupShortcut) services_.updateStartupShortcut(false);
    return;
  }
  if (IsMenuChecked(ID_TOGGLE_STARTUP)) {
    SetMenuCheck(ID_TOGGLE_STARTUP, false);
    settings.app_startup = 0;
  } else {
    SetMenuCheck(ID_TOGGLE_STARTUP, true);
    settings.app_startup = 1;
  }
  if (services_.updateStartupShortcut) services_.updateStartupShortcut(settings.app_startup == 1);
}

void MainWindow::ToggleKeepTask() {
  AppSettings& settings = controller_->settings();
  if (menuBar_ == nullptr || FindCommand(menuBar_, ID_TOGGLE_KEEP_TASK) == nullptr) return;
  if (IsMenuChecked(ID_TOGGLE_KEEP_TASK)) {
    SetMenuCheck(ID_TOGGLE_KEEP_TASK, false);
    settings.app_keep_task = 0;
    return;
  }
  if (ShowMessage(kAskKeepTask, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes) return;
  SetMenuCheck(ID_TOGGLE_KEEP_TASK, true);
  settings.app_keep_task = 1;
}

void MainWindow::ToggleDesktopNotifications() {
  AppSettings& settings = controller_->settings();
  if (menuBar_ == nullptr || FindCommand(menuBar_, ID_TOGGLE_DESKTOP_NOTIFICATIONS) == nullptr)
    return;
  const bool on = !IsMenuChecked(ID_TOGGLE_DESKTOP_NOTIFICATIONS);
  SetMenuCheck(ID_TOGGLE_DESKTOP_NOTIFICATIONS, on);
  settings.app_notify = on ? 1 : 0;
}

void MainWindow::OpenOnlineHelp() {
  const std::string& host = controller_->settings().maker_host;
  if (host.empty()) {
    OpenUrl(std::string(LoadString(kOnlineHelpUrl)));
  } else {
    OpenUrl("http://" + host + "/function/wimax/index.html");
  }
}

bool MainWindow::RunOptionsDialog() {
  Controller& c = *controller_;
  if (services_.dialogs == nullptr || saveAndExit_.ending() || !c.OpenOptions()) return false;
  bool accepted = true;
  bool lastPass = false;
  while (!lastPass) {
    AppSettings record = c.settings();
    std::unique_ptr<QDialog> dialog = services_.dialogs->CreateOptionsDialog(
        this, record, c.dialogs().setupMode, c.dialogs().retryMode);
    if (!dialog || services_.modal->RunModal(*dialog) != QDialog::Accepted) {
      accepted = false;
      break;
    }
    dialog.reset();
    if (record.accept_new_router) {
      services_.router->AcceptNewRouter();
      record.accept_new_router = false;
    }
    bool poll = true;
    if (!c.dialogs().setupMode) {
      if (record.connect_rt_pw != c.settings().connect_rt_pw) saveAndExit_.NotePasswordChanged();
      c.settings() = record;
      lastPass = true;
    } else {
      const SecretString oldPassword = c.settings().connect_rt_pw;
      const SecretString newPassword = record.connect_rt_pw;
      const LinkResult result =
          RunAway([this, newPassword] { return services_.router->SetAdminPassword(newPassword); });
      if (result != kLinkOk) {
        ShowMessage(kMsgSetAdminPasswordFailed, MsgButtons::Ok, MsgIcon::Error);
        record.connect_rt_pw = oldPassword;
      } else {
        lastPass = true;
      }
      if (record.connect_rt_pw != c.settings().connect_rt_pw) saveAndExit_.NotePasswordChanged();
      c.settings() = record;
      // Kept for the session whatever the save does: the router may have the new password.
      if (!saveAndExit_.SaveWhileRunning()) poll = false;
    }
    if (saveAndExit_.ending() || destroying_.load()) break;
    if (poll) c.PollIfIdle();
  }
  c.CloseOptions();
  return accepted;
}

}  // namespace korvo
