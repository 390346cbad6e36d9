// The main window's status history and the desktop notifications of what the polls found:
// every poll goes into the history (its file compacted on a thread of its own while the
// program runs), the history window shows it, and the low-battery warning, a lost status and
// its recovery are also told on the desktop when the user switched that on.
#pragma once

#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "app/history_window.h"
#include "controller/controller.h"
#include "controller/history.h"

class QWidget;

namespace korvo {

class Clock;
class TrayPresenter;

class HistoryFeature : public StatusObserver {
 public:
  // The history of file `path` (empty: in memory only). `settings` is the controller's copy
  // (the reload cycle, whether desktop notifications are on); the history window is a child
  // of `window`. Every argument must outlive this.
  HistoryFeature(std::string path, Clock& clock, const AppSettings& settings, TrayPresenter& tray,
                 QWidget& window);
  // Closes the history window and waits for a compaction still running.
  ~HistoryFeature() override;
  HistoryFeature(const HistoryFeature&) = delete;
  HistoryFeature& operator=(const HistoryFeature&) = delete;

  // Loads the file, compacted at once when due: at start nothing waits for the window yet.
  void Open();
  // Shows the history window, made when first asked for and raised again after.
  void ShowWindow();

  // StatusObserver
  void OnPollSucceeded(int64_t time, const StatusSummary& status) override;
  void OnPollFailed(int64_t time) override;
  void OnLowBattery(int32_t percent) override;
  void OnStatusLost() override;
  void OnStatusRecovered() override;

  // The store once Open() made it, else nullptr.
  HistoryStore* store() const { return store_.get(); }
  // The history window once it was opened, else nullptr.
  HistoryWindow* window() const { return window_.data(); }

 private:
  void Refresh();
  void CompactAside();
  void TellOnDesktop(const QString& text);

  std::string path_;
  Clock& clock_;
  const AppSettings& settings_;
  TrayPresenter& tray_;
  QWidget& parent_;
  std::unique_ptr<HistoryStore> store_;
  QPointer<HistoryWindow> window_;
  std::thread compactor_;  // a compaction of the history file while the program runs
  std::shared_ptr<std::atomic<bool>> compactorDone_;
};

}  // namespace korvo
