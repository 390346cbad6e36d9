// The application controller: worker runs, the polling loop driven by the window's timers, the
// presentation model and the rules of the main window's buttons. Qt-free; it talks to the window
// through View, to time through Clock and to the router through RouterOperations.
//
// Threads: every public member and function is for the UI thread. A worker run performs only
// its router call off the UI thread, on one of the controller's long-lived worker threads; its
// snapshot and begin step are posted to the UI thread and complete before the router call, and
// its end and publish steps are posted there with the worker waiting for them to complete. A
// worker with no run waits on a condition variable; a run that finds every worker busy (a command
// started while a poll hangs in the router) gets a worker of its own, which stays for later runs.
// Destroying the controller cancels pending steps, releases idle and waiting workers and joins
// them (each is at most in a router call bounded by the client's time-outs); afterwards no run
// touches the view. The view, the router and the clock must outlive the controller.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controller/app_state.h"
#include "controller/presentation.h"
#include "controller/view.h"
#include "router/link_failure.h"
#include "router/link_types.h"
#include "router/router_operations.h"
#include "settings/app_settings.h"

namespace korvo {

enum class WorkerOperation : int {
  StatusPoll = 0,
  PrioritySwitch = 1,
  Reboot = 2,
  Standby = 3,
  InternetCheck = 4,
};

// The window's copy of the ten status values. A new one has empty texts and zero numbers.
struct StatusSummary {
  std::string firmware_version;
  int32_t firmware_update = 0;
  int32_t battery_bars = 0;
  int32_t battery_percent = 0;
  int32_t connection_type = 0;
  std::string connection_text;
  int32_t radio_level = 0;
  std::string wan_address;
  std::string domain_name;
  std::string wifi_wan_link;

  static StatusSummary From(const RouterStatus& status);
  bool operator==(const StatusSummary&) const = default;
};

// Restart flags of one router command after the user re-entered the password.
struct PendingCommand {
  bool retried = false;
  bool restartRequested = false;
};

// Told what the status polls found, beyond what the main window shows (the history, desktop
// notifications). Called on the UI thread from the status end step and the publish step.
class StatusObserver {
 public:
  virtual ~StatusObserver() = default;
  virtual void OnPollSucceeded(int64_t time, const StatusSummary& status) = 0;
  // Any failed poll, a refused one included.
  virtual void OnPollFailed(int64_t time) = 0;
  // The battery fell to 20 % or less (the moment kMsgLowBattery is due).
  virtual void OnLowBattery(int32_t percent) = 0;
  // The status was lost (StatusTimeout passed) and, later, read again.
  virtual void OnStatusLost() = 0;
  virtual void OnStatusRecovered() = 0;
  // Every run, after its end and publish steps: its result and why it failed, as the router
  // link recorded it on the worker thread right after the call (router/link_failure.h).
  virtual void OnRunEnded(WorkerOperation /*operation*/, LinkResult /*result*/,
                          const LinkFailure& /*failure*/) {}
};

// The notice (0..15) the rules choose from the state machine's flags and the newest status.
int ChooseNoticeIndex(const AppState& state, bool longFailure, bool everFetched,
                      const StatusSummary& newest);

class Controller : public AppStateOwner {
 public:
  // A status counts as lost after this many seconds without a successful poll.
  static constexpr int64_t StatusTimeout = 300;
  // A reboot settles once this many seconds have passed since it began.
  static constexpr int64_t RebootSettleSeconds = 60;

  Controller(View& view, RouterOperations& router, Clock& clock);
  ~Controller() override;
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // The end of the window's initialisation, after `settings` was loaded: starts the layout
  // timer, enters Initial and starts the first status poll.
  void Start();

  // Timer ticks (res/resource_ids.h TimerId). The one-second tick is armed for the next whole
  // second at which it has something to do (a poll due, a command settling, the end after a
  // standby) and re-armed after every event that changes that; a tick at any other moment
  // does no harm. The 100 ms timer is kept running only while a restart is requested, the
  // 10 ms timer only until the layout succeeded.
  void OnTimer(int timerId);

  // Arms the one-second tick for the next moment it has work (View::ArmSecondTimer). The
  // controller calls it after its own events; the window calls it after it changed `settings`
  // (the reload cycle) on its own.
  void Reschedule();
  // The whole second the tick is due next, seen at `now`; none while there is nothing to wait
  // for (before the first poll ended, or while a poll runs and nothing settles).
  std::optional<int64_t> NextTickDue(int64_t now) const;

  // The reload (1003), switch (1002), reboot (1004), standby (1005) and connection-check (1007)
  // buttons: the question first where there is one, then the state check, then the run.
  // Other ids are ignored.
  void OnButton(int controlId);

  // Starts a worker run of `operation`. Checks no state: the caller does.
  void StartWorker(WorkerOperation operation);

  // After a command was refused: ask once for the password (View::RunOptionsDialog) and have
  // the 100 ms tick repeat the command.
  void PromptPasswordForCommand(WorkerOperation operation);

  void UpdateControlsForState(int32_t oldState, int32_t newState) override;
  void UpdateStatusView();
  void UpdateNotice();

  // Runs started whose last step has not completed yet.
  int ActiveRuns() const;
  // Worker threads started so far (they live as long as the controller).
  int WorkerThreads() const;

  // The window's settings copy: loaded by the window before Start(), saved by it at the end.
  AppSettings settings;
  AppState appState;
  WorkerOperation nextOperation = WorkerOperation::StatusPoll;
  StatusSummary shownStatus;
  StatusSummary workingStatus;
  AppSettings workerSettings;
  int64_t lastPollStart = 0;
  int64_t rebootStart = 0;
  int64_t switchStart = 0;
  int64_t checkStart = 0;
  int64_t staleSince = 0;
  bool statusStale = true;
  bool rebootPending = false;
  bool switchPending = false;
  bool checkPending = false;
  int16_t standbyPhase = 0;  // 0 none, 1 command running, 2 succeeded: close at the next tick
  bool firstPollPending = true;
  bool everFetched = false;
  int32_t lastBatteryPercent = 100;
  std::map<WorkerOperation, PendingCommand> pendingCommands;
  // Window state the controller reads and sets (the options flow belongs to the window).
  bool longFailure = false;
  bool optionsOpen = false;
  bool setupMode = false;
  bool retryMode = false;
  bool passwordPromptOpen = false;
  // Each of these two messages is shown by at most one run at a time.
  bool lowBatteryMessageOpen = false;
  bool adminPasswordMessageOpen = false;
  int32_t noticeIndex = 0;
  std::map<int32_t, std::string> noticeTexts;

  Presentation presentation;
  // Optional; must outlive the controller's runs.
  StatusObserver* statusObserver = nullptr;

 private:
  struct Life;
  struct RunContext;
  struct Job;

  // A worker thread's life: takes runs whose begin step has completed, until the controller
  // goes away.
  void WorkerLoop(const std::shared_ptr<Life>& life);
  // The router call of `job` and its end and publish steps.
  void RunJob(Job& job);
  // Runs `step` on the UI thread and waits for it; false when the controller went away. The
  // last step of a run frees its worker for the next run as it completes.
  bool RunOnUi(const std::function<void()>& step, bool lastStepOfRun);
  void TakeSnapshot(RunContext& run);
  void BeginStep(WorkerOperation operation);
  void StatusEndStep(const RunContext& run);
  void CommandEndStep(WorkerOperation operation, LinkResult result);
  void CheckEndStep(LinkResult result);
  void PublishResult();
  void MarkStatusStale(int64_t now);
  void OfferFirmwarePage();
  void RequestRestart(WorkerOperation operation);
  int64_t PollIntervalSeconds() const;
  // Seconds since `stamp`; a clock that went back moves the stamp to now.
  static int64_t Elapsed(int64_t& stamp, int64_t now);

  View& view_;
  RouterOperations& router_;
  Clock& clock_;
  std::mutex lock_;  // two status polls never fetch at the same time
  std::shared_ptr<Life> life_;
  std::vector<std::thread> threads_;
  bool restartTimerRunning_ = false;
  std::optional<int64_t> armedSecond_;  // what the one-second tick was last armed for
};

}  // namespace korvo
