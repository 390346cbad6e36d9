/*
 * Turns poll results into history records and desktop notifications. Open makes the store; until
 * then polls are not recorded and ShowWindow does nothing. A successful poll is appended, may
 * start a compaction on the worker thread, and refreshes the history window if that is visible.
 * Notifications do not need the store, just the user's setting.
 */
#include "app/history_feature.h"

#include <algorithm>
#include <utility>

#include "app/tray_presenter.h"
#include "platform/ui_text.h"
#include "res/string_ids.h"

namespace korvo {
namespace {

// Seconds between two polls as the one-second tick runs them: more than the cycle, so one
// tick later.
int64_t PollInterval(const AppSettings& settings) {
  // The cycle is in milliseconds: 20000 gives 20, so 21 seconds between polls. A negative setting
  // becomes a very large unsigned number, which the cap on the next line brings down to the time
  // the store keeps.
  const int64_t cycle = static_cast<uint32_t>(settings.reload_cycle) / 1000;
  return std::min<int64_t>(cycle + 1, HistoryStore::kKeepSeconds);
}

}  // namespace

HistoryFeature::HistoryFeature(std::string path, Clock& clock, const AppSettings& settings,
                               TrayPresenter& tray, QWidget& window)
    : path_(std::move(path)), clock_(clock), settings_(settings), tray_(tray), parent_(window) {}

HistoryFeature::~HistoryFeature() {
  // The history window reads the store, which goes before the main window's children do.
  delete window_.data();
  // The thread works on a raw pointer to the store, so it must end before the members are
  // destroyed; destroying a joinable std::thread would also terminate the program.
  if (compactor_.joinable()) compactor_.join();
}

void HistoryFeature::Open() {
  store_ = std::make_unique<HistoryStore>(path_);
  const int64_t now = clock_.Now();
  store_->Load(now);
  if (store_->NeedsCompaction()) store_->Compact(now);
}

void HistoryFeature::OnPollSucceeded(int64_t time, const StatusSummary& status) {
  if (!store_) return;
  HistoryRecord record;
  record.time = time;
  record.battery_percent = status.battery_percent;
  // A percentage of -1 stands for charging; the chart then draws the bars instead.
  record.charging = status.battery_percent == -1;
  record.battery_bars = status.battery_bars;
  record.radio_level = status.radio_level;
  record.connection_type = status.connection_type;
  store_->Append(record);
  if (store_->NeedsCompaction()) CompactAside();
  Refresh();
}

void HistoryFeature::OnPollFailed(int64_t time) {
  if (!store_) return;
  store_->AppendGap(time);
  Refresh();
}

void HistoryFeature::OnLowBattery(int32_t percent) {
  TellOnDesktop(Text(kMsgLowBattery) + Text(kNotifyBatteryLeft, {QString::number(percent)}));
}

void HistoryFeature::OnStatusLost() {
  TellOnDesktop(Text(kNotifyStatusLost));
}

void HistoryFeature::OnStatusRecovered() {
  TellOnDesktop(Text(kNotifyStatusBack));
}

void HistoryFeature::TellOnDesktop(const QString& text) {
  if (settings_.app_notify == 1) tray_.Notify(text);
}

void HistoryFeature::ShowWindow() {
  if (!store_) return;
  if (window_.isNull()) {
    // The interval is passed as a function, so a changed reload cycle counts at the next refresh.
    // A new window fills itself in its constructor; an existing one may have missed polls while
    // hidden and is refreshed below.
    window_ = new HistoryWindow(
        *store_, clock_, [this] { return PollInterval(settings_); }, &parent_);
  } else {
    window_->Refresh();
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void HistoryFeature::Refresh() {
  if (!window_.isNull() && window_->isVisible()) window_->Refresh();
}

void HistoryFeature::CompactAside() {
  // One compaction at a time: while the last one runs, this call returns without waiting, and a
  // later poll asks again. Once the flag is set, the join has next to nothing left to wait for,
  // and it is needed before the thread object can be assigned anew.
  if (compactor_.joinable()) {
    if (!compactorDone_->load()) return;  // still at it
    compactor_.join();
  }
  // Rewriting a week of records takes a moment on a slow disk: not on this thread.
  compactorDone_ = std::make_shared<std::atomic<bool>>(false);
  HistoryStore* store = store_.get();
  const int64_t now = clock_.Now();
  compactor_ = std::thread([store, now, done = compactorDone_] {
    store->Compact(now);
    done->store(true);
  });
}

}  // namespace korvo
