/*
 * Polls one router on a thread of its own and runs queued commands between the polls. Run passes
 * each outcome to Deliver, which stores the snapshot, logs a change and calls the listeners; Pause
 * then waits out the period and hands waiting commands to RunCommand. mutex_ guards the flags, the
 * queue and the snapshot, and wake_ signals a stop or a command to the thread and its end to
 * WaitEnded. Listeners must be added before Start, since the thread reads their list without the
 * lock.
 */
#include "serve/router_poller.h"

#include <filesystem>

#include "report/failure_report.h"

namespace korvo {

namespace {

std::string FailureText(const PollOutcome& outcome) {
  std::string text = "result " + std::to_string(outcome.result);
  std::string why = DescribeLinkFailure(outcome.failure);
  return why.empty() ? text : text + ": " + why;
}

}  // namespace

const char* RouterCommandName(RouterCommand command) {
  switch (command) {
    case RouterCommand::Reboot:
      return "reboot";
    case RouterCommand::Standby:
      return "standby";
    case RouterCommand::Switch:
      return "switch";
  }
  return "?";
}

std::string RouterName(const AppSettings& settings, const std::string& settingsPath) {
  if (!settings.router_name.empty()) return settings.router_name;
  return std::filesystem::path(settingsPath).stem().string();
}

// Works byte by byte, so a character of two UTF-8 bytes becomes two underscores: "Küche" gives
// "K__che". Different names can meet in one id ("a b" and "a.b" both give "a_b"), which RunServe
// checks for.
std::string RouterId(const std::string& name) {
  std::string id = name;
  for (char& c : id) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-';
    if (!plain) c = '_';
  }
  return id;
}

RouterPoller::RouterPoller(size_t index, RouterConfig config,
                           std::unique_ptr<RouterOperations> router, ServeLog& log)
    : index_(index),
      config_(std::move(config)),
      target_(PollTarget::For(config_.settings)),
      router_(std::move(router)),
      log_(log) {}

RouterPoller::~RouterPoller() {
  RequestStop();
  if (thread_.joinable()) thread_.join();
}

void RouterPoller::AddListener(PollListener* listener) {
  listeners_.push_back(listener);
}

void RouterPoller::Start() {
  thread_ = std::thread([this] { Run(); });
}

// A router call in progress is not cut short. Setting the flag under the mutex keeps Pause from
// missing the wake-up between its test and its sleep.
void RouterPoller::RequestStop() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
}

bool RouterPoller::WaitEnded(std::chrono::steady_clock::time_point deadline) {
  if (!thread_.joinable()) return true;  // never started, or already joined
  std::unique_lock<std::mutex> lock(mutex_);
  if (!wake_.wait_until(lock, deadline, [this] { return ended_; })) return false;
  lock.unlock();
  if (thread_.joinable()) thread_.join();
  return true;
}

void RouterPoller::Detach() {
  if (thread_.joinable()) thread_.detach();
}

bool RouterPoller::Submit(RouterCommand command, const std::string& origin) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (stop_) return false;
    // A command already taken from the queue no longer counts, so the same one can be queued again
    // while it runs.
    for (const PendingCommand& waiting : commands_) {
      if (waiting.command == command) return false;
    }
    commands_.push_back({command, origin});
  }
  wake_.notify_all();
  return true;
}

RouterSnapshot RouterPoller::Snapshot() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return snapshot_;
}

void RouterPoller::Run() {
  RunPollLoop(
      *router_, target_, config_.period,
      [this](const PollOutcome& outcome) {
        // Deliver locks mutex_ itself, so it must come before the lock below: std::mutex is not
        // recursive.
        Deliver(outcome);
        std::lock_guard<std::mutex> hold(mutex_);
        return !stop_;
      },
      [this](std::chrono::steady_clock::time_point start, std::chrono::milliseconds period) {
        return Pause(start, period);
      });
  {
    std::lock_guard<std::mutex> hold(mutex_);
    ended_ = true;
  }
  wake_.notify_all();
}

// With polls that fail, fail and succeed, the first and third are logged; a first poll that
// succeeds is not. The listeners are called without the lock, so one of them may call Snapshot,
// which takes it.
void RouterPoller::Deliver(const PollOutcome& outcome) {
  bool failed = outcome.result != kLinkOk;
  bool changed;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // A failing first poll is logged; after it, only a turn either way.
    changed = snapshot_.polled ? failed != failing_ : failed;
    snapshot_.polled = true;
    snapshot_.last = outcome;
    if (!failed) snapshot_.lastSuccess = outcome.finished;
    failing_ = failed;
  }
  if (changed && failed) {
    log_.Line(config_.name + ": the status could not be read (" + FailureText(outcome) + ")");
  } else if (changed) {
    log_.Line(config_.name + ": the status is read again");
  }
  for (PollListener* listener : listeners_) listener->OnPoll(index_, outcome);
}

bool RouterPoller::Pause(std::chrono::steady_clock::time_point pollStart,
                         std::chrono::milliseconds period) {
  // Counted from the start of the poll, so its own length is part of the period: a poll of 3 s in
  // a period of 20 s leaves 17 s here. When the time is already past, waiting commands still run
  // before the next poll.
  auto due = pollStart + period;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait_until(lock, due, [this] { return stop_ || !commands_.empty(); });
    if (stop_) return false;
    if (commands_.empty()) return true;  // the next poll is due
    PendingCommand pending = std::move(commands_.front());
    commands_.pop_front();
    // A router call can take long, and Submit, Snapshot and RequestStop must not wait for it.
    // RunCommand may also call Deliver, which takes the lock.
    lock.unlock();
    RunCommand(pending);
    lock.lock();
  }
}

void RouterPoller::RunCommand(const PendingCommand& pending) {
  const std::string what =
      config_.name + ": " + RouterCommandName(pending.command) + " (" + pending.origin + ")";
  const AppSettings& s = config_.settings;
  if (s.rtPwKeyProblem != KeyProblem::None) {
    // The empty password reading gave would only be refused by the router.
    log_.Line(what + " not sent: " + DescribeKeyProblem(s.rtPwKeyProblem, s.rtPwKeyPlace));
    return;
  }
  // For Switch this is only a placeholder: the branch below either returns or picks the direction.
  CommandKind kind = pending.command == RouterCommand::Reboot ? kCommandReboot : kCommandStandby;
  if (pending.command == RouterCommand::Switch) {
    // Offered as the window offers it: from what the router says now.
    PollOutcome now = PollOnce(*router_, target_);
    Deliver(now);
    if (now.result != kLinkOk) {
      log_.Line(what + " not sent: the status could not be read (" + FailureText(now) + ")");
      return;
    }
    if (!SwitchOffered(now.status.connection_type)) {
      log_.Line(what + ": " + SwitchNotOfferedReport(now.status).line);
      return;
    }
    kind = now.status.connection_type == 1 ? kCommandSwitchFromLan : kCommandSwitchFromWimax;
  }
  log_.Line(what + ": sending");
  // Makes sure the failure read after the call belongs to this command and not to an earlier poll.
  ClearLastLinkFailure();
  LinkResult result = router_->SendCommand(s.connect_user, s.connect_pass, s.connect_rt_pw, kind);
  if (result == kLinkOk) {
    log_.Line(what + ": done");
  } else {
    PollOutcome failed;
    failed.result = result;
    failed.failure = LastLinkFailure();
    log_.Line(what + ": failed (" + FailureText(failed) + ")");
  }
}

}  // namespace korvo
