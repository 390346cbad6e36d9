// The application controller: worker runs, the polling loop driven by the window's timers, the
// presentation model and the rules of the main window's buttons. Qt-free; it talks to the window
// through View, to time through Clock and to the router through RouterOperations.
//
// Threads: every public member function is for the UI thread. A worker run performs only its
// router call off the UI thread, on a thread of the controller's WorkerPool: its snapshot and
// begin step run on the UI thread and complete before the router call, and its end and publish
// steps run there with the worker waiting for them to complete. Destroying the controller
// cancels the steps not run yet and joins the workers (each is at most in a router call bounded
// by the client's time-outs); afterwards no run touches the view. The view, the router and the
// clock must outlive the controller.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "controller/app_state.h"
#include "controller/presentation.h"
#include "controller/view.h"
#include "controller/worker_pool.h"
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

  // What the polls found and how far the window may trust it.
  struct StatusState {
    StatusSummary shown;    // what the window shows: the newest once its run published it
    StatusSummary working;  // the newest from a poll's end step on
    bool everFetched = false;
    bool stale = true;  // no poll succeeded since the last failure, or none yet
    int64_t staleSince = 0;
    bool longFailure = false;  // stale for more than StatusTimeout: the status is lost
    bool firstPollPending = true;
    int32_t lastBatteryPercent = 100;
  };
  // When the last poll and each command began, and the commands that have yet to settle.
  struct RunState {
    int64_t lastPollStart = 0;
    int64_t rebootStart = 0;
    int64_t switchStart = 0;
    int64_t checkStart = 0;
    bool rebootPending = false;
    bool switchPending = false;
    bool checkPending = false;
    int16_t standbyPhase = 0;  // 0 none, 1 command running, 2 succeeded: close at the next tick
    std::map<WorkerOperation, PendingCommand> pendingCommands;
  };
  // The dialogs and boxes of the flows the controller takes part in.
  struct DialogState {
    bool optionsOpen = false;
    // The next options flow takes the router's first administrator password (a poll was
    // refused), or the password again after a command was refused.
    bool setupMode = false;
    bool retryMode = false;
    bool passwordPromptOpen = false;
    // Each of these two messages is shown by at most one run at a time.
    bool lowBatteryMessageOpen = false;
    bool adminPasswordMessageOpen = false;
  };

  Controller(View& view, RouterOperations& router, Clock& clock);
  ~Controller() override;
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // The end of the window's initialisation, after settings() were loaded: starts the layout
  // timer, enters Initial and starts the first status poll.
  void Start();

  // Timer ticks (res/resource_ids.h TimerId). The one-second tick is armed for the next whole
  // second at which it has something to do (a poll due, a command settling, the end after a
  // standby) and re-armed after every event that changes that; a tick at any other moment
  // does no harm. The 100 ms timer is kept running only while a restart is requested, the
  // 10 ms timer only until the layout succeeded.
  void OnTimer(int timerId);

  // Arms the one-second tick for the next moment it has work (View::ArmSecondTimer). The
  // controller calls it after its own events; the window calls it after it changed settings()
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
  // A status poll, unless a run is under way.
  void PollIfIdle();

  // The options flow, which the window runs (View::RunOptionsDialog): opening it while it is
  // open is refused (false); closing it ends set-up and retry mode and follows a reload cycle
  // the flow changed.
  bool OpenOptions();
  void CloseOptions();

  // After a command was refused: ask once for the password (View::RunOptionsDialog) and have
  // the 100 ms tick repeat the command.
  void PromptPasswordForCommand(WorkerOperation operation);

  void UpdateControlsForState(int32_t oldState, int32_t newState) override;
  // The publish step's two parts: the presentation from the shown status, and the notice.
  void UpdateStatusView();
  void UpdateNotice();

  // Runs started whose last step has not completed yet.
  int ActiveRuns() const;
  // Worker threads started so far (they live as long as the controller).
  int WorkerThreads() const;

  // The window's settings copy: loaded by the window before Start(), changed by its options
  // flow and menus, saved by it.
  AppSettings& settings() { return settings_; }
  const AppSettings& settings() const { return settings_; }
  // What the window paints.
  const Presentation& presentation() const { return presentation_; }
  const AppState& appState() const { return appState_; }
  const StatusState& status() const { return status_; }
  const RunState& runs() const { return runs_; }
  const DialogState& dialogs() const { return dialogs_; }
  // The notice shown (ChooseNoticeIndex) and the text of each.
  int32_t noticeIndex() const { return noticeIndex_; }
  const std::string& NoticeText(int32_t notice) const { return noticeTexts_.at(notice); }
  // Optional; must outlive the controller's runs.
  void SetStatusObserver(StatusObserver* observer) { statusObserver_ = observer; }

  // Tests only: the state itself, for a case the router would take long to bring about.
  AppState& appStateForTest() { return appState_; }
  StatusState& statusForTest() { return status_; }
  RunState& runsForTest() { return runs_; }
  Presentation& presentationForTest() { return presentation_; }

 private:
  struct RunContext;

  void TakeSnapshot(RunContext& run);
  void BeginStep(WorkerOperation operation);
  // The router call of a run, on its worker thread.
  void CallRouter(WorkerOperation operation, RunContext& run);
  // The end and publish steps of a run.
  void EndStep(WorkerOperation operation, const RunContext& run);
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
  AppSettings settings_;
  AppState appState_;
  StatusState status_;
  RunState runs_;
  DialogState dialogs_;
  int32_t noticeIndex_ = 0;
  std::array<std::string, 16> noticeTexts_;  // by notice index
  Presentation presentation_;
  StatusObserver* statusObserver_ = nullptr;
  bool restartTimerRunning_ = false;
  std::optional<int64_t> armedSecond_;  // what the one-second tick was last armed for
  std::mutex fetchLock_;                // two status polls never fetch at the same time
  // Last: destroyed first, so no worker is left to reach the state above.
  WorkerPool workers_;
};

}  // namespace korvo
