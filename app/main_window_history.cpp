// The main window's status history and desktop notifications: every poll goes into the
// history, the history window shows it, and the low-battery warning, a lost status and its
// recovery are also announced on the desktop when the user switched that on.
#include <QAction>
#include <QMenuBar>

#include "app/history_window.h"
#include "app/main_window.h"
#include "platform/menu_builder.h"
#include "platform/tray_icon.h"
#include "platform/ui_text.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"

namespace korvo {
namespace {

// Seconds between two polls as the one-second tick runs them: more than the cycle, so one
// tick later.
int64_t PollInterval(const AppSettings& settings) {
  const int64_t cycle = static_cast<uint32_t>(settings.reload_cycle) / 1000;
  return std::min<int64_t>(cycle + 1, HistoryStore::kKeepSeconds);
}

}  // namespace

void MainWindow::OpenHistory() {
  history_ = std::make_unique<HistoryStore>(services_.historyPath);
  const int64_t now = services_.clock->Now();
  history_->Load(now);
  // At start nothing waits for the window yet.
  if (history_->NeedsCompaction()) history_->Compact(now);
}

void MainWindow::OnPollSucceeded(int64_t time, const StatusSummary& status) {
  if (!history_) return;
  HistoryRecord record;
  record.time = time;
  record.battery_percent = status.battery_percent;
  record.charging = status.battery_percent == -1;
  record.battery_bars = status.battery_bars;
  record.radio_level = status.radio_level;
  record.connection_type = status.connection_type;
  history_->Append(record);
  if (history_->NeedsCompaction()) CompactHistoryAside();
  RefreshHistoryWindow();
}

void MainWindow::OnPollFailed(int64_t time) {
  if (!history_) return;
  history_->AppendGap(time);
  RefreshHistoryWindow();
}

void MainWindow::OnLowBattery(int32_t percent) {
  SendDesktopNotification(Text(kMsgLowBattery) +
                          Text(kNotifyBatteryLeft, {QString::number(percent)}));
}

void MainWindow::OnStatusLost() {
  SendDesktopNotification(Text(kNotifyStatusLost));
}

void MainWindow::OnStatusRecovered() {
  SendDesktopNotification(Text(kNotifyStatusBack));
}

void MainWindow::SendDesktopNotification(const QString& text) {
  if (controller_->settings.app_notify != 1 || services_.trayIcon == nullptr) return;
  services_.trayIcon->ShowDesktopNotification(Text(kProgramName), text);
}

void MainWindow::ToggleDesktopNotifications() {
  AppSettings& settings = controller_->settings;
  if (menuBar_ == nullptr || FindCommand(menuBar_, ID_TOGGLE_DESKTOP_NOTIFICATIONS) == nullptr)
    return;
  const bool on = !IsMenuChecked(ID_TOGGLE_DESKTOP_NOTIFICATIONS);
  SetMenuCheck(ID_TOGGLE_DESKTOP_NOTIFICATIONS, on);
  settings.app_notify = on ? 1 : 0;
}

void MainWindow::ShowHistoryWindow() {
  if (!history_) return;
  if (historyWindow_.isNull()) {
    historyWindow_ = new HistoryWindow(
        *history_, *services_.clock, [this] { return PollInterval(controller_->settings); }, this);
  } else {
    historyWindow_->Refresh();
  }
  historyWindow_->show();
  historyWindow_->raise();
  historyWindow_->activateWindow();
}

void MainWindow::RefreshHistoryWindow() {
  if (!historyWindow_.isNull() && historyWindow_->isVisible()) historyWindow_->Refresh();
}

void MainWindow::CompactHistoryAside() {
  if (compactor_.joinable()) {
    if (!compactorDone_->load()) return;  // still at it
    compactor_.join();
  }
  // Rewriting a week of records takes a moment on a slow disk: not on this thread.
  compactorDone_ = std::make_shared<std::atomic<bool>>(false);
  HistoryStore* store = history_.get();
  const int64_t now = services_.clock->Now();
  compactor_ = std::thread([store, now, done = compactorDone_] {
    store->Compact(now);
    done->store(true);
  });
}

void MainWindow::FinishHistory() {
  // The history window reads the store, which goes before the window's children do.
  delete historyWindow_.data();
  if (compactor_.joinable()) compactor_.join();
}

}  // namespace korvo
