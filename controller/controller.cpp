/*
 * Runs the polls, commands and internet checks against the router and keeps the window, the tray
 * icon and the notice in step with them. StartWorker splits a run into three: a begin step on the
 * UI thread that copies the settings and raises the state machine's event, the router call on a
 * worker thread, and an end step back on the UI thread. The end step writes status_.working, which
 * PublishResult copies to status_.shown for display. Commands that succeed are not finished there:
 * their pending flags stay set until the second timer settles them. That timer is armed on demand,
 * so a change of state, stamp or pending flag has to be followed by Reschedule.
 */
#include "controller/controller.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "controller/indicator_rules.h"
#include "res/resource_ids.h"
#include "res/router_texts.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {

namespace {

// Initial counts as a command state: the buttons are disabled at the start and come back on the
// first change to Idle. Polling and Idle are the two states not listed that leave commands
// possible.
bool IsCommandState(int32_t state) {
  return state == AppState::Initial || state == AppState::Rebooting ||
         state == AppState::StandingBy || state == AppState::Switching ||
         state == AppState::Checking;
}

}  // namespace

// One run's own copies, written on the UI thread before and after its router call.
struct Controller::RunContext {
  // Left empty when no connect_domain is set.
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

// Called on the worker thread, so that the full RouterStatus ends there and the run carries just
// these fields to the UI thread.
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

// The first match wins, so the order is the priority: what is running now, then refused logins,
// failed commands, old status, and last the news from the router. The result indexes noticeTexts_,
// so a new number needs its string in the constructor's table.
int ChooseNoticeIndex(const AppState& s, bool longFailure, bool everFetched,
                      const StatusSummary& newest) {
  if (s.rebooting) return 7;
  if (s.standingBy) return 8;
  if (s.switching) return 9;
  if (s.checking) return 10;
  if (s.fetching) return 1;
  // A long failure outranks the login notices: with authFailed, rebootFailed and longFailure all
  // set the result is 4, without longFailure it is 6.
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
  // A negative percentage is no low battery: -1 stands for charging. 0 to 20 give the notice.
  if (newest.battery_percent >= 0 && newest.battery_percent <= 20) return 15;
  return 0;
}

// The view is captured by reference in the task poster, so it has to outlive the controller and
// its workers.
Controller::Controller(View& view, RouterOperations& router, Clock& clock)
    : view_(view),
      router_(router),
      clock_(clock),
      workers_([&view](std::function<void()> task) { view.PostToUi(std::move(task)); }) {
  // Every stamp starts at the present, so no interval reads as long overdue.
  const int64_t now = clock_.Now();
  runs_.lastPollStart = runs_.rebootStart = runs_.switchStart = runs_.checkStart = now;
  status_.staleSince = now;
  runs_.pendingCommands = {{WorkerOperation::Reboot, {}},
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
  for (size_t notice = 0; notice < noticeTexts_.size(); ++notice) {
    noticeTexts_[notice] = std::string(LoadString(kNoticeStrings[notice]));
  }
  // The tray text until the first UpdateStatusView replaces it.
  presentation_.tipText = std::string(LoadString(kReadFailed));
}

Controller::~Controller() {
  // The workers go with workers_, the first member destroyed: none of them reaches the state
  // machine's owner afterwards, nor any step the view still holds.
  appState_.owner = nullptr;
}

// The owner is set before SetState so that entering Initial reaches UpdateControlsForState, which
// disables the buttons until a first result is there.
void Controller::Start() {
  view_.SetTimerRunning(kTimerLayout, true);
  appState_.owner = this;
  appState_.SetState(AppState::Initial);
  StartWorker(WorkerOperation::StatusPoll);
  Reschedule();
}

int Controller::ActiveRuns() const {
  return workers_.ActiveRuns();
}

int Controller::WorkerThreads() const {
  return workers_.Workers();
}

// Does not look at the current state: callers check first whether the operation may start. All
// three steps share one RunContext, which lives as long as the last of them.
void Controller::StartWorker(WorkerOperation operation) {
  // The operation and the run's copies are the run's own from now on, so a later StartWorker
  // cannot change this run.
  auto run = std::make_shared<RunContext>();
  workers_.Start(
      [this, operation, run] {
        // The snapshot comes before the router call, so settings changed while the call runs
        // affect the next run and not this one.
        TakeSnapshot(*run);
        BeginStep(operation);
        Reschedule();
      },
      [this, operation, run] { CallRouter(operation, *run); },
      [this, operation, run] { EndStep(operation, *run); });
}

void Controller::PollIfIdle() {
  if (appState_.current == AppState::Idle) StartWorker(WorkerOperation::StatusPoll);
}

// False means the dialog is already open and must not be opened again. A true result has to be
// paired with CloseOptions, or password prompts stay suppressed.
bool Controller::OpenOptions() {
  if (dialogs_.optionsOpen) return false;
  dialogs_.optionsOpen = true;
  return true;
}

void Controller::CloseOptions() {
  dialogs_.optionsOpen = false;
  dialogs_.setupMode = false;
  dialogs_.retryMode = false;
  Reschedule();  // the reload cycle may have changed
}

// Runs on a worker thread, so it keeps to the run's copies, the router and the fetch lock, and
// leaves settings_, status_ and appState_ alone.
void Controller::CallRouter(WorkerOperation operation, RunContext& run) {
  // This thread served earlier runs: nothing of theirs may read as this run's failure.
  ClearLastLinkFailure();
  switch (operation) {
    case WorkerOperation::StatusPoll: {
      // Keeps two status fetches from overlapping; commands and the internet check do not take
      // this lock.
      std::lock_guard<std::mutex> guard(fetchLock_);
      RouterStatus status;
      run.result = router_.FetchStatus(kPageStatus, run.host, run.user, run.password, &status);
      // After a failed fetch run.fetched keeps its defaults, which StatusEndStep does not read.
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
}

// The operation's own step comes first since it fills status_.working and may raise events;
// PublishResult then shows the outcome, and the observer hears of the run after that. Reschedule
// is last because the steps before it change stamps, flags and state.
void Controller::EndStep(WorkerOperation operation, const RunContext& run) {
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
  if (statusObserver_ != nullptr) statusObserver_->OnRunEnded(operation, run.result, run.failure);
  Reschedule();
}

void Controller::TakeSnapshot(RunContext& run) {
  // Starting from the published values means that a command, or a poll that fails, publishes the
  // last known status again instead of an empty one.
  status_.working = status_.shown;
  if (!settings_.connect_domain.empty()) run.host = settings_.connect_domain;
  run.user = settings_.connect_user;
  run.password = settings_.connect_pass;
  run.adminPassword = settings_.connect_rt_pw;
  // The direction follows the last known connection: type 1 switches away from LAN, any other
  // value away from WiMAX.
  run.switchKind =
      status_.working.connection_type == 1 ? kCommandSwitchFromLan : kCommandSwitchFromWimax;
}

// Raises the start event and sets the stamp from which OnTimer later measures. The pending flags
// go up before the router call, so a tick can find them set while the call is still running.
void Controller::BeginStep(WorkerOperation operation) {
  switch (operation) {
    case WorkerOperation::StatusPoll:
      appState_.HandleEvent(AppState::PollStarted);
      runs_.lastPollStart = clock_.Now();
      break;
    case WorkerOperation::PrioritySwitch:
      appState_.HandleEvent(AppState::SwitchStarted);
      runs_.switchPending = true;
      runs_.switchStart = clock_.Now();
      break;
    case WorkerOperation::Reboot:
      appState_.HandleEvent(AppState::RebootStarted);
      runs_.rebootPending = true;
      runs_.rebootStart = clock_.Now();
      break;
    case WorkerOperation::Standby:
      appState_.HandleEvent(AppState::StandbyStarted);
      // Phase 1 is a standby under way, 2 one the router accepted, 0 none. Only phase 2 makes the
      // tick close the dialog.
      runs_.standbyPhase = 1;
      break;
    case WorkerOperation::InternetCheck:
      appState_.HandleEvent(AppState::CheckStarted);
      runs_.checkPending = true;
      runs_.checkStart = clock_.Now();
      break;
  }
}

// Brings controls, flags and state in line with a finished poll. It may show message boxes, and
// PublishResult runs after they are closed.
void Controller::StatusEndStep(const RunContext& run) {
  if (run.result == kLinkOk) {
    status_.working = run.fetched;
    status_.stale = false;
    status_.everFetched = true;
    // Read before the flag is cleared, so that the observer hears of a recovery just when the
    // status had been lost for long. The flags are cleared before the event because
    // UpdateControlsForState keeps the command buttons disabled while either is set.
    const bool recovered = status_.longFailure;
    status_.longFailure = false;
    appState_.HandleEvent(AppState::PollSucceeded);
    if (statusObserver_ != nullptr) {
      statusObserver_->OnPollSucceeded(clock_.Now(), status_.working);
      if (recovered) statusObserver_->OnStatusRecovered();
    }
    if (status_.firstPollPending && status_.working.firmware_update == 1) OfferFirmwarePage();
    // Types 1 and 2 are the connections that can be switched between; for any other value the
    // button is hidden.
    if (status_.working.connection_type == 1 || status_.working.connection_type == 2) {
      view_.ShowControl(IDC_SWITCH, true);
      view_.EnableControl(IDC_SWITCH, true);
    } else {
      view_.ShowControl(IDC_SWITCH, false);
    }
    for (int id : {IDC_RELOAD, IDC_STANDBY, IDC_REBOOT, IDC_CHECK}) view_.EnableControl(id, true);
    presentation_.state = status_.working.connection_type;

    // An unknown or charging battery counts as full, so unplugging at a low charge warns anew: -1
    // is kept as 100, and a following 18 crosses the limit.
    const int32_t percent =
        status_.working.battery_percent < 0 ? 100 : status_.working.battery_percent;
    // Warns on the crossing and not on the level: 25 then 18 warns, 18 then 15 does not.
    if (status_.lastBatteryPercent > 20 && percent <= 20) {
      // Before the message box, which waits for the user.
      if (statusObserver_ != nullptr) statusObserver_->OnLowBattery(percent);
      // lastBatteryPercent is updated after the box closes, so a poll ending while it is open
      // would see the same crossing; the flag prevents a second box.
      if (!dialogs_.lowBatteryMessageOpen) {
        dialogs_.lowBatteryMessageOpen = true;
        view_.ShowMessage(kMsgLowBattery, MsgButtons::Ok, MsgIcon::Warning);
        dialogs_.lowBatteryMessageOpen = false;
      }
    }
    status_.lastBatteryPercent = percent;
  } else {
    if (statusObserver_ != nullptr) statusObserver_->OnPollFailed(clock_.Now());
    // The focus goes to the reload button, the one this branch leaves enabled, before the others
    // are disabled.
    view_.FocusControl(IDC_RELOAD);
    for (int id : {IDC_SWITCH, IDC_STANDBY, IDC_REBOOT, IDC_CHECK}) view_.EnableControl(id, false);
    // A refused login needs the user: setup mode is set and the options are asked for, unless they
    // or this message are already open. Other failures just make the status stale.
    if (run.result == kLinkRefused) {
      dialogs_.setupMode = true;
      appState_.HandleEvent(AppState::AuthFailed);
      MarkStatusStale(clock_.Now());
      if (!dialogs_.optionsOpen && !dialogs_.adminPasswordMessageOpen) {
        dialogs_.adminPasswordMessageOpen = true;
        view_.ShowMessage(kMsgNoAdminPassword, MsgButtons::Ok, MsgIcon::Error);
        dialogs_.adminPasswordMessageOpen = false;
        view_.PostCommand(ID_OPTIONS);
      }
    } else {
      appState_.HandleEvent(AppState::PollFailed);
      MarkStatusStale(clock_.Now());
    }
  }
  // Cleared on failure too: from now on the tick does its timed work and polls again by itself.
  status_.firstPollPending = false;
}

void Controller::OfferFirmwarePage() {
  if (view_.ShowMessage(kAskOpenRouterPage, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
    return;
  // The configured domain wins over the router's known host, and the built-in default serves when
  // both are empty.
  std::string host = settings_.connect_domain;
  if (host.empty()) host = settings_.router_host;
  if (host.empty()) host = std::string(LoadString(kDefaultHost));
  // No credentials in the address: the browser asks for the login itself.
  view_.OpenUrl("http://" + host + "/index.cgi/fw_main");
}

// The stamp stays at the first failure of a row: polls failing at 100 and 160 leave staleSince at
// 100, so PublishResult measures the whole outage. A successful poll ends the row.
void Controller::MarkStatusStale(int64_t now) {
  if (!status_.stale) status_.staleSince = now;
  status_.stale = true;
}

// Success leaves the command's state in place for the tick to end, a refusal leads to one password
// prompt and one repeat, and any other failure ends the command at once.
void Controller::CommandEndStep(WorkerOperation operation, LinkResult result) {
  PendingCommand& pending = runs_.pendingCommands[operation];
  switch (operation) {
    case WorkerOperation::Reboot:
      if (result == kLinkOk) {
        // rebootPending stays set: OnTimer raises RebootSettled once the settle time since
        // rebootStart has passed.
        pending.retried = false;
      } else if (result == kLinkRefused) {
        // Cleared before the prompt, so that a tick arriving while the dialogs are open does not
        // settle a reboot the router refused.
        runs_.rebootPending = false;
        PromptPasswordForCommand(operation);
      } else {
        pending.retried = false;  // the repeat has ended: a later refusal asks again
        appState_.HandleEvent(AppState::RebootFailed);
        runs_.rebootPending = false;
      }
      break;
    case WorkerOperation::Standby:
      if (result == kLinkOk) {
        pending.retried = false;
        view_.ShowControl(IDC_SWITCH, false);
        presentation_.state = -1;
        // The next tick sees phase 2 and ends the dialog; until then UpdateControlsForState keeps
        // the command buttons off.
        runs_.standbyPhase = 2;
      } else if (result == kLinkRefused) {
        runs_.standbyPhase = 0;
        PromptPasswordForCommand(operation);
      } else {
        pending.retried = false;
        appState_.HandleEvent(AppState::StandbyFailed);
        runs_.standbyPhase = 0;
      }
      break;
    case WorkerOperation::PrioritySwitch:
      if (result == kLinkOk) {
        pending.retried = false;
      } else if (result == kLinkRefused) {
        // As with the reboot, cleared before the prompt so that no tick reports the refused switch
        // as settled.
        runs_.switchPending = false;
        PromptPasswordForCommand(operation);
      } else {
        pending.retried = false;
        appState_.HandleEvent(AppState::SwitchFailed);
        runs_.switchPending = false;
      }
      break;
    default:
      break;
  }
}

// On success checkPending stays set and the tick raises CheckSettled. On failure the event raised
// here ends the check, so the flag is cleared.
void Controller::CheckEndStep(LinkResult result) {
  if (result == kLinkOk) {
    view_.ShowMessage(kMsgCheckSucceeded, MsgButtons::Ok, MsgIcon::Information);
    return;
  }
  view_.ShowMessage(kCheckFailed, MsgButtons::Ok, MsgIcon::Warning);
  appState_.HandleEvent(result == kLinkRefused ? AppState::AuthFailed : AppState::CheckFailed);
  runs_.checkPending = false;
}

void Controller::PublishResult() {
  status_.shown = status_.working;
  // Tested at the end of every run, commands included. It takes more than StatusTimeout since the
  // first failure; one failed poll alone is just stale.
  if (status_.stale && Elapsed(status_.staleSince, clock_.Now()) > StatusTimeout) {
    appState_.HandleEvent(AppState::StatusTimedOut);
    // The observer is told once per outage: longFailure stays set until a poll succeeds, so later
    // failures are not newly lost.
    const bool newlyLost = !status_.longFailure;
    status_.longFailure = true;
    if (newlyLost && statusObserver_ != nullptr) statusObserver_->OnStatusLost();
    view_.ShowControl(IDC_SWITCH, false);
    presentation_.state = -1;
  }
  // After the timeout event, because the view shows placeholders once statusTimedOut is set.
  UpdateStatusView();
  UpdateNotice();
}

// Gives the user one chance to correct the password. If the dialog is accepted, the command is
// repeated by a new run, which copies the settings afresh. Each path that does not repeat raises
// AuthFailed to end the command's state.
void Controller::PromptPasswordForCommand(WorkerOperation operation) {
  PendingCommand& pending = runs_.pendingCommands[operation];
  // This refusal is of the repeat itself: asking again could go on without end. Clearing the flag
  // lets a later command prompt once more.
  if (pending.retried) {
    appState_.HandleEvent(AppState::AuthFailed);
    pending.retried = false;
    return;
  }
  if (dialogs_.optionsOpen || dialogs_.passwordPromptOpen) {
    // Nobody can be asked now; end the command as a cancelled re-entry would, rather than
    // leaving the state machine in the command's state with polling stopped.
    appState_.HandleEvent(AppState::AuthFailed);
    return;
  }
  dialogs_.passwordPromptOpen = true;
  dialogs_.retryMode = true;
  view_.ShowMessage(kMsgPasswordRefused, MsgButtons::Ok, MsgIcon::Error);
  if (view_.RunOptionsDialog()) {
    RequestRestart(operation);
  } else {
    appState_.HandleEvent(AppState::AuthFailed);
  }
  dialogs_.passwordPromptOpen = false;
}

// Marks the command for repeating and leaves the start to OnTimer. One timer serves all three
// commands, so it is started just when it is not running.
void Controller::RequestRestart(WorkerOperation operation) {
  PendingCommand& pending = runs_.pendingCommands[operation];
  pending.retried = true;
  pending.restartRequested = true;
  if (!restartTimerRunning_) {
    restartTimerRunning_ = true;
    view_.SetTimerRunning(kTimerRestart, true);
  }
}

// Milliseconds become whole seconds with the rest dropped: 30000 gives 30, and anything from 0 to
// 999 gives 0, which polls again after one second. A cycle of -1 gives 4294967, about 49 days.
int64_t Controller::PollIntervalSeconds() const {
  // A negative cycle reads as a large unsigned number: no periodic poll.
  return static_cast<uint32_t>(settings_.reload_cycle) / 1000;
}

void Controller::OnTimer(int timerId) {
  switch (timerId) {
    case kTimerSecond: {
      const int64_t now = clock_.Now();
      // Until the first poll has ended, no command can be settled or poll started from here.
      if (!status_.firstPollPending) {
        const int64_t interval = PollIntervalSeconds();
        // The poll waits for Idle, so a running command or an earlier poll delays it instead of
        // overlapping it.
        if (Elapsed(runs_.lastPollStart, now) > interval && appState_.current == AppState::Idle) {
          StartWorker(WorkerOperation::StatusPoll);
        }
        if (runs_.rebootPending && Elapsed(runs_.rebootStart, now) > RebootSettleSeconds) {
          appState_.HandleEvent(AppState::RebootSettled);
          runs_.rebootPending = false;
        }
        if (runs_.standbyPhase == 2) {
          view_.EndDialog();  // even when the program is set to stay in the tray
          runs_.standbyPhase = 0;
        }
        // More than 0 seconds means the next whole second at the earliest: a switch begun at 100
        // settles at 101.
        if (runs_.switchPending && Elapsed(runs_.switchStart, now) > 0) {
          appState_.HandleEvent(AppState::SwitchSettled);
          runs_.switchPending = false;
        }
        if (runs_.checkPending && Elapsed(runs_.checkStart, now) > 0) {
          appState_.HandleEvent(AppState::CheckSettled);
          runs_.checkPending = false;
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
        PendingCommand& pending = runs_.pendingCommands[operation];
        // The request is cleared as it is taken, so each one starts a single run; `retried` stays
        // set for the run's end step to see.
        if (pending.restartRequested) {
          pending.restartRequested = false;
          StartWorker(operation);
        }
      }
      restartTimerRunning_ = false;
      view_.SetTimerRunning(kTimerRestart, false);
      break;
    case kTimerLayout:
      // Repeats until the view reports that the layout is done.
      if (view_.ArrangeLayout()) view_.SetTimerRunning(kTimerLayout, false);
      break;
    default:
      break;
  }
}

// Mirrors the conditions in OnTimer's second tick: a timed action added there needs its line here
// too, or no tick may come for it. An empty result means no tick is needed.
std::optional<int64_t> Controller::NextTickDue(int64_t now) const {
  // Until the first poll's end step the tick only refreshes the notice, which changes with
  // state changes alone: nothing to wait for.
  if (status_.firstPollPending) return std::nullopt;
  std::optional<int64_t> due;
  // The tick acts once more than `seconds` have passed since `stamp`. A stamp ahead of now
  // (the clock was set back) is moved to now by the next tick, which must come soon.
  const auto after = [&](int64_t stamp, int64_t seconds) {
    // The tick compares with "more than", hence the extra second: a stamp of 100 and an interval
    // of 30 are due at 131.
    const int64_t moment = stamp > now ? now + 1 : stamp + seconds + 1;
    due = due.has_value() ? std::min(*due, moment) : moment;
  };
  if (appState_.current == AppState::Idle) after(runs_.lastPollStart, PollIntervalSeconds());
  if (runs_.rebootPending) after(runs_.rebootStart, RebootSettleSeconds);
  if (runs_.standbyPhase == 2) after(now, 0);  // the end comes with the next tick
  if (runs_.switchPending) after(runs_.switchStart, 0);
  if (runs_.checkPending) after(runs_.checkStart, 0);
  // Whatever is overdue waits for the next whole second, as it would for the next tick.
  if (due.has_value()) due = std::max(*due, now + 1);
  return due;
}

// Leaves the timer alone when the due second is unchanged, so it is cheap to call after any change
// that might matter.
void Controller::Reschedule() {
  const std::optional<int64_t> due = NextTickDue(clock_.Now());
  if (due == armedSecond_) return;
  armedSecond_ = due;
  view_.ArmSecondTimer(due);
}

// Changes the caller's stamp when the clock was set back: a stamp of 500 at 400 becomes 400 and
// gives 0. Otherwise the wait would grow by the whole step back.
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
    return appState_.current == AppState::Polling || appState_.current == AppState::Idle;
  };
  switch (controlId) {
    case IDC_RELOAD:
      // A reload needs Idle, as a poll during a poll gains nothing; the commands below may also
      // start while one is running.
      if (appState_.current == AppState::Idle) StartWorker(WorkerOperation::StatusPoll);
      break;
    case IDC_SWITCH:
      if (pollingOrIdle()) StartWorker(WorkerOperation::PrioritySwitch);
      break;
    case IDC_REBOOT:
      // Returning on a cancelled question leaves state and controls untouched.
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

// Called through AppState's owner pointer on a change of state. Stale status is tested first, so
// no change to Idle can enable commands while the router's condition is unknown.
void Controller::UpdateControlsForState(int32_t oldState, int32_t newState) {
  if (status_.longFailure || status_.stale) {
    for (int id : {IDC_REBOOT, IDC_STANDBY, IDC_CHECK}) view_.EnableControl(id, false);
  } else if (newState == AppState::Idle) {
    // Coming from Polling changes nothing, since StatusEndStep has already set the buttons for
    // that poll's result.
    if (IsCommandState(oldState)) {
      view_.EnableControl(IDC_RELOAD, true);
      if (runs_.standbyPhase != 2) {
        for (int id : {IDC_REBOOT, IDC_STANDBY, IDC_SWITCH, IDC_CHECK}) {
          view_.EnableControl(id, true);
        }
      }
    }
  } else if (IsCommandState(newState)) {
    // Moves the focus off the buttons before they are disabled.
    view_.FocusControl(IDC_DETAIL);
    for (int id : {IDC_RELOAD, IDC_REBOOT, IDC_STANDBY, IDC_SWITCH, IDC_CHECK}) {
      view_.EnableControl(id, false);
    }
  }
  UpdateNotice();
}

void Controller::UpdateStatusView() {
  // Values from before a timeout, from no poll at all or from a router in standby are replaced by
  // "-" or marked unavailable.
  const bool untrusted =
      appState_.statusTimedOut || !status_.everFetched || appState_.current == AppState::StandingBy;
  const std::string placeholder = "-";
  // Returns a reference, so the placeholder has to be a named string that outlives the calls.
  auto field = [&](const std::string& value) -> const std::string& {
    return untrusted ? placeholder : value;
  };
  presentation_.detailLines = {
      FormatText(LoadString(kDetailWanAddress), field(status_.shown.wan_address)),
      FormatText(LoadString(kDetailWifiWanLink),
                 field(ShownRouterText(status_.shown.wifi_wan_link))),
      FormatText(LoadString(kDetailDomainName), field(status_.shown.domain_name)),
      FormatText(LoadString(kDetailFirmware), field(status_.shown.firmware_version))};

  AntennaValues& antenna = presentation_.antenna;
  antenna.unavailable = untrusted;
  // While the status is untrusted the last known connection is kept.
  if (!untrusted) antenna.connected = status_.shown.connection_type != 0;
  antenna.level = status_.shown.radio_level;

  BatteryValues& battery = presentation_.battery;
  battery.unavailable = untrusted;
  battery.charging = status_.shown.battery_percent == -1;
  battery.level = status_.shown.battery_bars;
  battery.percent = status_.shown.battery_percent;

  view_.InvalidateDetail();

  // The tray icon follows the values just set.
  TipInput tip;
  tip.statusTimedOut = appState_.statusTimedOut;
  tip.everFetched = status_.everFetched;
  tip.longFailure = status_.longFailure;
  tip.standingBy = appState_.current == AppState::StandingBy;
  tip.connectionText = status_.shown.connection_text;
  tip.connected = antenna.connected;
  tip.radioLevel = antenna.level;
  tip.charging = battery.charging;
  tip.batteryPercent = battery.percent;
  int icon = IDI_SMALL;
  const bool summary =
      !(tip.statusTimedOut || !tip.everFetched || tip.longFailure) && !tip.standingBy;
  if (summary) {
    // Falls back to the plain icon when there is no battery icon for these values.
    icon = BatteryTrayIcon(battery.level, battery.charging, battery.unavailable).value_or(icon);
  }
  presentation_.tipText = CutTipText(TrayTipText(tip));
  presentation_.trayIconId = icon;
  view_.UpdateTrayIcon(presentation_.tipText, presentation_.trayIconId);
}

void Controller::UpdateNotice() {
  // Takes the battery and firmware from `working`, so a notice raised during an end step already
  // follows the new poll, before PublishResult copies it to `shown`.
  noticeIndex_ =
      ChooseNoticeIndex(appState_, status_.longFailure, status_.everFetched, status_.working);
  presentation_.text = noticeTexts_[noticeIndex_];
  view_.RedrawControls();
}

}  // namespace korvo
