#include "controller/controller.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <optional>
#include <utility>

#include "controller/indicator_rules.h"
#include "res/resource_ids.h"
#include "res/router_texts.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {

namespace {

bool IsCommandState(int32_t state) {
  return state == AppState::Initial || state == AppState::Rebooting ||
         state == AppState::StandingBy || state == AppState::Switching ||
         state == AppState::Checking;
}

}  // namespace

// Shared by the controller and its workers: once `alive` is false, no step runs any more,
// waiting workers are released and idle ones end.
struct Controller::Life {
  std::mutex m;
  // A begun run waits in `jobs`. A worker whose run's last step completed waits here too, so
  // completing that step need not wake it.
  std::condition_variable jobReady;
  std::condition_variable stepDone;  // a posted step completed
  bool alive = true;
  std::deque<std::shared_ptr<Job>> jobs;  // begun runs no worker has taken yet
  int freeWorkers = 0;                    // workers neither running nor promised a run
  std::atomic<int> activeRuns{0};
};

// One run's own copies, written on the UI thread before and after its router call.
struct Controller::RunContext {
  std::optional<std::string> host;
  std::string user;
  // Share the settings' blocks: the run adds no copy of either password.
  SecretString password;
  SecretString adminPassword;
  CommandKind switchKind = kCommandSwitchFromWimax;
  LinkResult result = kLinkOk;
  LinkFailure failure;  // read on the worker thread right after the router call
  StatusSummary fetched;
};

struct Controller::Job {
  WorkerOperation operation = WorkerOperation::StatusPoll;
  RunContext run;
};

StatusSummary StatusSummary::From(const RouterStatus& status) {
  StatusSummary s;
  s.firmware_version = status.firmware_version;
  s.firmware_update = status.firmware_update;
  s.battery_bars = status.battery_bars;
  s.battery_percent = status.battery_percent;
  s.connection_type = status.connection_type;
  s.connection_text = status.connection_text;
  s.radio_level = status.radio_level;
  s.wan_address = status.wan_address;
  s.domain_name = status.domain_name;
  s.wifi_wan_link = status.wifi_wan_link;
  return s;
}

int ChooseNoticeIndex(const AppState& s, bool longFailure, bool everFetched,
                      const StatusSummary& newest) {
  if (s.rebooting) return 7;
  if (s.standingBy) return 8;
  if (s.switching) return 9;
  if (s.checking) return 10;
  if (s.fetching) return 1;
  if (s.authFailed && longFailure) return 4;
  if (s.authFailed && (s.rebootFailed || s.standbyFailed || s.switchFailed)) return 6;
  if (s.authFailed) return 5;
  if (s.rebootFailed) return 11;
  if (s.standbyFailed) return 12;
  if (s.switchFailed) return 13;
  if (s.checkFailed) return 14;
  if (s.statusTimedOut) return 4;
  if (s.pollFailed && everFetched) return 3;
  if (s.pollFailed) return 4;
  if (newest.firmware_update != 0) return 2;
  if (newest.battery_percent >= 0 && newest.battery_percent <= 20) return 15;
  return 0;
}

Controller::Controller(View& view, RouterOperations& router, Clock& clock)
    : view_(view), router_(router), clock_(clock), life_(std::make_shared<Life>()) {
  const int64_t now = clock_.Now();
  lastPollStart = rebootStart = switchStart = checkStart = staleSince = now;
  pendingCommands = {{WorkerOperation::Reboot, {}},
                     {WorkerOperation::Standby, {}},
                     {WorkerOperation::PrioritySwitch, {}}};
  // By notice index (ChooseNoticeIndex).
  constexpr StringId kNoticeStrings[16] = {kNoticeNone,
                                           kNoticeReading,
                                           kNoticeNewFirmware,
                                           kNoticeMayBeOld,
                                           kReadFailed,
                                           kNoticeNoAdminPassword,
                                           kNoticeWrongAdminPassword,
                                           kNoticeRebooting,
                                           kStandingBy,
                                           kNoticeSwitching,
                                           kNoticeChecking,
                                           kNoticeRebootFailed,
                                           kNoticeStandbyFailed,
                                           kNoticeSwitchFailed,
                                           kCheckFailed,
                                           kNoticeLowBattery};
  for (int32_t notice = 0; notice < 16; ++notice) {
    noticeTexts[notice] = std::string(LoadString(kNoticeStrings[notice]));
  }
  presentation.tipText = std::string(LoadString(kReadFailed));
}

Controller::~Controller() {
  {
    std::lock_guard<std::mutex> guard(life_->m);
    life_->alive = false;
  }
  life_->jobReady.notify_all();
  life_->stepDone.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  appState.owner = nullptr;
}

void Controller::Start() {
  view_.SetTimerRunning(kTimerLayout, true);
  appState.owner = this;
  appState.SetState(AppState::Initial);
  StartWorker(WorkerOperation::StatusPoll);
  Reschedule();
}

int Controller::ActiveRuns() const {
  return life_->activeRuns.load();
}

int Controller::WorkerThreads() const {
  return static_cast<int>(threads_.size());
}

void Controller::StartWorker(WorkerOperation operation) {
  nextOperation = operation;
  std::shared_ptr<Life> life = life_;
  life->activeRuns.fetch_add(1);
  bool needThread = false;
  {
    std::lock_guard<std::mutex> guard(life->m);
    if (life->freeWorkers > 0) {
      --life->freeWorkers;  // promised to this run
    } else {
      needThread = true;  // every worker is busy: this run gets one of its own
    }
  }
  if (needThread) threads_.emplace_back([this, life] { WorkerLoop(life); });

  // The operation is handed over now, so a later StartWorker cannot change this run. The
  // snapshot and begin step run on the UI thread before any worker sees the run.
  auto job = std::make_shared<Job>();
  job->operation = operation;
  view_.PostToUi([this, life, job] {
    {
      std::lock_guard<std::mutex> check(life->m);
      if (!life->alive) return;  // the controller is gone
    }
    TakeSnapshot(job->run);
    BeginStep(job->operation);
    Reschedule();
    {
      std::lock_guard<std::mutex> hand(life->m);
      life->jobs.push_back(job);
    }
    // All: a worker still waiting for its last step to complete waits here too.
    life->jobReady.notify_all();
  });
}

void Controller::WorkerLoop(const std::shared_ptr<Life>& life) {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> guard(life->m);
      life->jobReady.wait(guard, [&] { return !life->alive || !life->jobs.empty(); });
      if (!life->alive) return;
      job = std::move(life->jobs.front());
      life->jobs.pop_front();
    }
    RunJob(*job);
  }
}

bool Controller::RunOnUi(const std::function<void()>& step, bool lastStepOfRun) {
  struct Call {
    bool done = false;  // guarded by Life::m
  };
  auto call = std::make_shared<Call>();
  std::shared_ptr<Life> life = life_;
  std::unique_lock<std::mutex> guard(life->m);
  if (!life->alive) return false;
  view_.PostToUi([life, call, stepPtr = &step, lastStepOfRun] {
    {
      std::lock_guard<std::mutex> check(life->m);
      if (!life->alive) return;  // the controller is gone; the worker was released
    }
    (*stepPtr)();
    {
      std::lock_guard<std::mutex> finish(life->m);
      call->done = true;
      if (lastStepOfRun) {
        // The run has ended, and its worker is free from now on: a run started before the
        // worker goes on is its next one.
        ++life->freeWorkers;
        life->activeRuns.fetch_sub(1);
      }
    }
    // After the last step the worker has nothing to do but wait for its next run: it is left
    // asleep until that run (or the controller's end) wakes it.
    if (!lastStepOfRun) life->stepDone.notify_all();
  });
  if (lastStepOfRun) {
    life->jobReady.wait(guard, [&] { return !life->alive || (call->done && !life->jobs.empty()); });
  } else {
    life->stepDone.wait(guard, [&] { return call->done || !life->alive; });
  }
  return call->done;
}

void Controller::RunJob(Job& job) {
  const WorkerOperation operation = job.operation;
  RunContext& run = job.run;
  // This thread served earlier runs: nothing of theirs may read as this run's failure.
  ClearLastLinkFailure();

  // The only part off the UI thread: the router call on the run's own copies.
  switch (operation) {
    case WorkerOperation::StatusPoll: {
      std::lock_guard<std::mutex> guard(lock_);
      RouterStatus status;
      run.result = router_.FetchStatus(kPageStatus, run.host, run.user, run.password, &status);
      if (run.result == kLinkOk) run.fetched = StatusSummary::From(status);
      break;
    }
    case WorkerOperation::PrioritySwitch:
      run.result = router_.SendCommand(run.user, run.password, run.adminPassword, run.switchKind);
      break;
    case WorkerOperation::Reboot:
      run.result = router_.SendCommand(run.user, run.password, run.adminPassword, kCommandReboot);
      break;
    case WorkerOperation::Standby:
      run.result = router_.SendCommand(run.user, run.password, run.adminPassword, kCommandStandby);
      break;
    case WorkerOperation::InternetCheck:
      run.result = router_.CheckInternet();
      break;
  }
  run.failure = LastLinkFailure();

  RunOnUi(
      [&] {
        switch (operation) {
          case WorkerOperation::StatusPoll:
            StatusEndStep(run);
            break;
          case WorkerOperation::InternetCheck:
            CheckEndStep(run.result);
            break;
          default:
            CommandEndStep(operation, run.result);
            break;
        }
        PublishResult();
        if (statusObserver != nullptr)
          statusObserver->OnRunEnded(operation, run.result, run.failure);
        Reschedule();
      },
      true);
}

void Controller::TakeSnapshot(RunContext& run) {
  workingStatus = shownStatus;
  workerSettings = settings;
  if (!workerSettings.connect_domain.empty()) run.host = workerSettings.connect_domain;
  run.user = workerSettings.connect_user;
  run.password = workerSettings.connect_pass;
  run.adminPassword = workerSettings.connect_rt_pw;
  run.switchKind =
      workingStatus.connection_type == 1 ? kCommandSwitchFromLan : kCommandSwitchFromWimax;
}

void Controller::BeginStep(WorkerOperation operation) {
  switch (operation) {
    case WorkerOperation::StatusPoll:
      appState.HandleEvent(AppState::PollStarted);
      lastPollStart = clock_.Now();
      break;
    case WorkerOperation::PrioritySwitch:
      appState.HandleEvent(AppState::SwitchStarted);
      switchPending = true;
      switchStart = clock_.Now();
      break;
    case WorkerOperation::Reboot:
      appState.HandleEvent(AppState::RebootStarted);
      rebootPending = true;
      rebootStart = clock_.Now();
      break;
    case WorkerOperation::Standby:
      appState.HandleEvent(AppState::StandbyStarted);
      standbyPhase = 1;
      break;
    case WorkerOperation::InternetCheck:
      appState.HandleEvent(AppState::CheckStarted);
      checkPending = true;
      checkStart = clock_.Now();
      break;
  }
}

void Controller::StatusEndStep(const RunContext& run) {
  if (run.result == kLinkOk) {
    workingStatus = run.fetched;
    statusStale = false;
    everFetched = true;
    const bool recovered = longFailure;
    longFailure = false;
    appState.HandleEvent(AppState::PollSucceeded);
    if (statusObserver != nullptr) {
      statusObserver->OnPollSucceeded(clock_.Now(), workingStatus);
      if (recovered) statusObserver->OnStatusRecovered();
    }
    if (firstPollPending && workingStatus.firmware_update == 1) OfferFirmwarePage();
    if (workingStatus.connection_type == 1 || workingStatus.connection_type == 2) {
      view_.ShowControl(IDC_SWITCH, true);
      view_.EnableControl(IDC_SWITCH, true);
    } else {
      view_.ShowControl(IDC_SWITCH, false);
    }
    for (int id : {IDC_RELOAD, IDC_STANDBY, IDC_REBOOT, IDC_CHECK}) view_.EnableControl(id, true);
    presentation.state = workingStatus.connection_type;

    const int32_t percent = workingStatus.battery_percent < 0 ? 100 : workingStatus.battery_percent;
    if (lastBatteryPercent > 20 && percent <= 20) {
      // Before the message box, which waits for the user.
      if (statusObserver != nullptr) statusObserver->OnLowBattery(percent);
      if (!lowBatteryMessageOpen) {
        lowBatteryMessageOpen = true;
        view_.ShowMessage(kMsgLowBattery, MsgButtons::Ok, MsgIcon::Warning);
        lowBatteryMessageOpen = false;
      }
    }
    lastBatteryPercent = percent;
  } else {
    if (statusObserver != nullptr) statusObserver->OnPollFailed(clock_.Now());
    view_.FocusControl(IDC_RELOAD);
    for (int id : {IDC_SWITCH, IDC_STANDBY, IDC_REBOOT, IDC_CHECK}) view_.EnableControl(id, false);
    if (run.result == kLinkRefused) {
      setupMode = true;
      appState.HandleEvent(AppState::AuthFailed);
      MarkStatusStale(clock_.Now());
      if (!optionsOpen && !adminPasswordMessageOpen) {
        adminPasswordMessageOpen = true;
        view_.ShowMessage(kMsgNoAdminPassword, MsgButtons::Ok, MsgIcon::Error);
        adminPasswordMessageOpen = false;
        view_.PostCommand(ID_OPTIONS);
      }
    } else {
      appState.HandleEvent(AppState::PollFailed);
      MarkStatusStale(clock_.Now());
    }
  }
  firstPollPending = false;
}

void Controller::OfferFirmwarePage() {
  if (view_.ShowMessage(kAskOpenRouterPage, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
    return;
  std::string host = settings.connect_domain;
  if (host.empty()) host = settings.router_host;
  if (host.empty()) host = std::string(LoadString(kDefaultHost));
  // No credentials in the address: the browser asks for the login itself.
  view_.OpenUrl("http://" + host + "/index.cgi/fw_main");
}

void Controller::MarkStatusStale(int64_t now) {
  if (!statusStale) staleSince = now;
  statusStale = true;
}

void Controller::CommandEndStep(WorkerOperation operation, LinkResult result) {
  PendingCommand& pending = pendingCommands[operation];
  switch (operation) {
    case WorkerOperation::Reboot:
      if (result == kLinkOk) {
        pending.retried = false;
      } else if (result == kLinkRefused) {
        rebootPending = false;
        PromptPasswordForCommand(operation);
      } else {
        pending.retried = false;  // the repeat has ended: a later refusal asks again
        appState.HandleEvent(AppState::RebootFailed);
        rebootPending = false;
      }
      break;
    case WorkerOperation::Standby:
      if (result == kLinkOk) {
        pending.retried = false;
        view_.ShowControl(IDC_SWITCH, false);
        presentation.state = -1;
        standbyPhase = 2;
      } else if (result == kLinkRefused) {
        standbyPhase = 0;
        PromptPasswordForCommand(operation);
      } else {
        pending.retried = false;
        appState.HandleEvent(AppState::StandbyFailed);
        standbyPhase = 0;
      }
      break;
    case WorkerOperation::PrioritySwitch:
      if (result == kLinkOk) {
        pending.retried = false;
      } else if (result == kLinkRefused) {
        switchPending = false;
        PromptPasswordForCommand(operation);
      } else {
        pending.retried = false;
        appState.HandleEvent(AppState::SwitchFailed);
        switchPending = false;
      }
      break;
    default:
      break;
  }
}

void Controller::CheckEndStep(LinkResult result) {
  if (result == kLinkOk) {
    view_.ShowMessage(kMsgCheckSucceeded, MsgButtons::Ok, MsgIcon::Information);
    return;
  }
  view_.ShowMessage(kCheckFailed, MsgButtons::Ok, MsgIcon::Warning);
  appState.HandleEvent(result == kLinkRefused ? AppState::AuthFailed : AppState::CheckFailed);
  checkPending = false;
}

void Controller::PublishResult() {
  shownStatus = workingStatus;
  if (statusStale && Elapsed(staleSince, clock_.Now()) > StatusTimeout) {
    appState.HandleEvent(AppState::StatusTimedOut);
    const bool newlyLost = !longFailure;
    longFailure = true;
    if (newlyLost && statusObserver != nullptr) statusObserver->OnStatusLost();
    view_.ShowControl(IDC_SWITCH, false);
    presentation.state = -1;
  }
  UpdateStatusView();
  UpdateNotice();
}

void Controller::PromptPasswordForCommand(WorkerOperation operation) {
  PendingCommand& pending = pendingCommands[operation];
  if (pending.retried) {
    appState.HandleEvent(AppState::AuthFailed);
    pending.retried = false;
    return;
  }
  if (optionsOpen || passwordPromptOpen) {
    // Nobody can be asked now; end the command as a cancelled re-entry would, rather than
    // leaving the state machine in the command's state with polling stopped.
    appState.HandleEvent(AppState::AuthFailed);
    return;
  }
  passwordPromptOpen = true;
  retryMode = true;
  view_.ShowMessage(kMsgPasswordRefused, MsgButtons::Ok, MsgIcon::Error);
  if (view_.RunOptionsDialog()) {
    RequestRestart(operation);
  } else {
    appState.HandleEvent(AppState::AuthFailed);
  }
  passwordPromptOpen = false;
}

void Controller::RequestRestart(WorkerOperation operation) {
  PendingCommand& pending = pendingCommands[operation];
  pending.retried = true;
  pending.restartRequested = true;
  if (!restartTimerRunning_) {
    restartTimerRunning_ = true;
    view_.SetTimerRunning(kTimerRestart, true);
  }
}

int64_t Controller::PollIntervalSeconds() const {
  // A negative cycle reads as a large unsigned number: no periodic poll.
  return static_cast<uint32_t>(settings.reload_cycle) / 1000;
}

void Controller::OnTimer(int timerId) {
  switch (timerId) {
    case kTimerSecond: {
      const int64_t now = clock_.Now();
      if (!firstPollPending) {
        const int64_t interval = PollIntervalSeconds();
        if (Elapsed(lastPollStart, now) > interval && appState.current == AppState::Idle) {
          StartWorker(WorkerOperation::StatusPoll);
        }
        if (rebootPending && Elapsed(rebootStart, now) > RebootSettleSeconds) {
          appState.HandleEvent(AppState::RebootSettled);
          rebootPending = false;
        }
        if (standbyPhase == 2) {
          view_.EndDialog();  // even when the program is set to stay in the tray
          standbyPhase = 0;
        }
        if (switchPending && Elapsed(switchStart, now) > 0) {
          appState.HandleEvent(AppState::SwitchSettled);
          switchPending = false;
        }
        if (checkPending && Elapsed(checkStart, now) > 0) {
          appState.HandleEvent(AppState::CheckSettled);
          checkPending = false;
        }
      }
      UpdateNotice();
      // Armed again even for the same moment: this tick may have been the armed one.
      armedSecond_ = NextTickDue(clock_.Now());
      view_.ArmSecondTimer(armedSecond_);
      break;
    }
    case kTimerRestart:
      for (WorkerOperation operation :
           {WorkerOperation::Reboot, WorkerOperation::Standby, WorkerOperation::PrioritySwitch}) {
        PendingCommand& pending = pendingCommands[operation];
        if (pending.restartRequested) {
          pending.restartRequested = false;
          StartWorker(operation);
        }
      }
      restartTimerRunning_ = false;
      view_.SetTimerRunning(kTimerRestart, false);
      break;
    case kTimerLayout:
      if (view_.ArrangeLayout()) view_.SetTimerRunning(kTimerLayout, false);
      break;
    default:
      break;
  }
}

std::optional<int64_t> Controller::NextTickDue(int64_t now) const {
  // Until the first poll's end step the tick only refreshes the notice, which changes with
  // state changes alone: nothing to wait for.
  if (firstPollPending) return std::nullopt;
  std::optional<int64_t> due;
  // The tick acts once more than `seconds` have passed since `stamp`. A stamp ahead of now
  // (the clock was set back) is moved to now by the next tick, which must come soon.
  const auto after = [&](int64_t stamp, int64_t seconds) {
    const int64_t moment = stamp > now ? now + 1 : stamp + seconds + 1;
    due = due.has_value() ? std::min(*due, moment) : moment;
  };
  if (appState.current == AppState::Idle) after(lastPollStart, PollIntervalSeconds());
  if (rebootPending) after(rebootStart, RebootSettleSeconds);
  if (standbyPhase == 2) after(now, 0);  // the end comes with the next tick
  if (switchPending) after(switchStart, 0);
  if (checkPending) after(checkStart, 0);
  // Whatever is overdue waits for the next whole second, as it would for the next tick.
  if (due.has_value()) due = std::max(*due, now + 1);
  return due;
}

void Controller::Reschedule() {
  const std::optional<int64_t> due = NextTickDue(clock_.Now());
  if (due == armedSecond_) return;
  armedSecond_ = due;
  view_.ArmSecondTimer(due);
}

int64_t Controller::Elapsed(int64_t& stamp, int64_t now) {
  if (now < stamp) {
    stamp = now;
    return 0;
  }
  return now - stamp;
}

void Controller::OnButton(int controlId) {
  const auto confirmed = [this](StringId question) {
    return view_.ShowMessage(question, MsgButtons::OkCancel, MsgIcon::Question) == MsgAnswer::Ok;
  };
  // Read after the question: the state may have changed while it was shown.
  const auto pollingOrIdle = [this] {
    return appState.current == AppState::Polling || appState.current == AppState::Idle;
  };
  switch (controlId) {
    case IDC_RELOAD:
      if (appState.current == AppState::Idle) StartWorker(WorkerOperation::StatusPoll);
      break;
    case IDC_SWITCH:
      if (pollingOrIdle()) StartWorker(WorkerOperation::PrioritySwitch);
      break;
    case IDC_REBOOT:
      if (!confirmed(kAskReboot)) return;
      if (pollingOrIdle()) StartWorker(WorkerOperation::Reboot);
      break;
    case IDC_STANDBY:
      if (!confirmed(kAskStandby)) return;
      if (pollingOrIdle()) StartWorker(WorkerOperation::Standby);
      break;
    case IDC_CHECK:
      if (!confirmed(kAskCheckInternet)) return;
      if (pollingOrIdle()) StartWorker(WorkerOperation::InternetCheck);
      break;
    default:
      break;
  }
}

void Controller::UpdateControlsForState(int32_t oldState, int32_t newState) {
  if (longFailure || statusStale) {
    for (int id : {IDC_REBOOT, IDC_STANDBY, IDC_CHECK}) view_.EnableControl(id, false);
  } else if (newState == AppState::Idle) {
    if (IsCommandState(oldState)) {
      view_.EnableControl(IDC_RELOAD, true);
      if (standbyPhase != 2) {
        for (int id : {IDC_REBOOT, IDC_STANDBY, IDC_SWITCH, IDC_CHECK}) {
          view_.EnableControl(id, true);
        }
      }
    }
  } else if (IsCommandState(newState)) {
    view_.FocusControl(IDC_DETAIL);
    for (int id : {IDC_RELOAD, IDC_REBOOT, IDC_STANDBY, IDC_SWITCH, IDC_CHECK}) {
      view_.EnableControl(id, false);
    }
  }
  UpdateNotice();
}

void Controller::UpdateStatusView() {
  const bool untrusted =
      appState.statusTimedOut || !everFetched || appState.current == AppState::StandingBy;
  const std::string placeholder = "-";
  auto field = [&](const std::string& value) -> const std::string& {
    return untrusted ? placeholder : value;
  };
  presentation.detailLines = {
      FormatText(LoadString(kDetailWanAddress), field(shownStatus.wan_address)),
      FormatText(LoadString(kDetailWifiWanLink), field(ShownRouterText(shownStatus.wifi_wan_link))),
      FormatText(LoadString(kDetailDomainName), field(shownStatus.domain_name)),
      FormatText(LoadString(kDetailFirmware), field(shownStatus.firmware_version))};

  AntennaValues& antenna = presentation.antenna;
  antenna.unavailable = untrusted;
  if (!untrusted) antenna.connected = shownStatus.connection_type != 0;
  antenna.level = shownStatus.radio_level;

  BatteryValues& battery = presentation.battery;
  battery.unavailable = untrusted;
  battery.charging = shownStatus.battery_percent == -1;
  battery.level = shownStatus.battery_bars;
  battery.percent = shownStatus.battery_percent;

  view_.InvalidateDetail();

  // The tray icon follows the values just set.
  TipInput tip;
  tip.statusTimedOut = appState.statusTimedOut;
  tip.everFetched = everFetched;
  tip.longFailure = longFailure;
  tip.standingBy = appState.current == AppState::StandingBy;
  tip.connectionText = shownStatus.connection_text;
  tip.connected = antenna.connected;
  tip.radioLevel = antenna.level;
  tip.charging = battery.charging;
  tip.batteryPercent = battery.percent;
  int icon = IDI_SMALL;
  const bool summary =
      !(tip.statusTimedOut || !tip.everFetched || tip.longFailure) && !tip.standingBy;
  if (summary) {
    icon = BatteryTrayIcon(battery.level, battery.charging, battery.unavailable).value_or(icon);
  }
  presentation.tipText = CutTipText(TrayTipText(tip));
  presentation.trayIconId = icon;
  view_.UpdateTrayIcon(presentation.tipText, presentation.trayIconId);
}

void Controller::UpdateNotice() {
  noticeIndex = ChooseNoticeIndex(appState, longFailure, everFetched, workingStatus);
  presentation.text = noticeTexts[noticeIndex];
  view_.RedrawControls();
}

}  // namespace korvo
