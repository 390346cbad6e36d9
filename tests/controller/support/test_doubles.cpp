/*
 * Lets controller tests run without a window, a router or real waiting. Workers call the fake
 * router, which logs each call, can hold it, and answers from scripted queues; the tasks they post
 * wait in the view until the test thread pumps them. The view's queue and the router's state each
 * have their own mutex, while the view's recordings have none and belong to the test thread.
 * PassTime joins the pieces: it moves the clock to each armed moment, fires the tick and pumps
 * until the started runs are over.
 */
#include "test_doubles.h"

#include <chrono>

#include "res/resource_ids.h"

namespace korvo::test {
namespace {

// Bounds a run that never ends; no test relies on it for timing.
constexpr auto kHangBound = std::chrono::seconds(20);

}  // namespace

// The states are written directly, so controlLog starts empty. A control not set here appears
// hidden and disabled when it is first looked up.
RecordingView::RecordingView() {
  // Template states of the main window's buttons.
  controls[IDC_RELOAD] = {true, true};
  controls[IDC_SWITCH] = {false, false};
  controls[IDC_DETAIL] = {true, true};
  controls[IDC_STANDBY] = {false, false};
  controls[IDC_REBOOT] = {false, false};
  controls[IDC_CHECK] = {false, false};
}

void RecordingView::ShowControl(int id, bool show) {
  controls[id].shown = show;
  controlLog.push_back("show " + std::to_string(id) + (show ? " 1" : " 0"));
}

void RecordingView::EnableControl(int id, bool enable) {
  controls[id].enabled = enable;
  controlLog.push_back("enable " + std::to_string(id) + (enable ? " 1" : " 0"));
}

void RecordingView::FocusControl(int id) {
  focus = id;
  controlLog.push_back("focus " + std::to_string(id));
}

// The id is recorded before the callback runs, and the answer is looked up after it, so onMessage
// can see its own message in the list and still choose the answer.
MsgAnswer RecordingView::ShowMessage(StringId stringId, MsgButtons buttons, MsgIcon) {
  messages.push_back(stringId);
  if (onMessage) onMessage(stringId);
  if (auto it = answers.find(stringId); it != answers.end()) return it->second;
  return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
}

void RecordingView::UpdateTrayIcon(const std::string& tip, int iconId) {
  tips.push_back(tip);
  trayIcons.push_back(iconId);
}

bool RecordingView::RunOptionsDialog() {
  ++optionsRuns;
  if (optionsAnswers.empty()) return false;
  bool answer = optionsAnswers.front();
  optionsAnswers.pop_front();
  return answer;
}

bool RecordingView::ArrangeLayout() {
  ++layoutCalls;
  if (layoutAnswers.empty()) return true;
  bool answer = layoutAnswers.front();
  layoutAnswers.pop_front();
  return answer;
}

void RecordingView::SetTimerRunning(int timerId, bool running) {
  timers[timerId] = running;
}

void RecordingView::ArmSecondTimer(std::optional<int64_t> second) {
  armedSecond = second;
  armings.push_back(second);
}

// Called from worker threads, so it touches nothing but the guarded queue.
void RecordingView::PostToUi(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    queue_.push_back(std::move(task));
  }
  cv_.notify_all();
}

bool RecordingView::PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kHangBound;
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> guard(mutex_);
      // A run still going posts its next step soon; wake now and then to see it finish.
      cv_.wait_for(guard, std::chrono::milliseconds(2), [this] { return !queue_.empty(); });
      if (queue_.empty()) {
        // The condition is the caller's code and may take this mutex itself, for example through
        // Queued; the mutex is not recursive.
        guard.unlock();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        continue;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs without the lock, because a task may post further tasks.
    task();
  }
}

bool RecordingView::Pump(const Controller& controller) {
  return PumpUntil([&controller] { return controller.ActiveRuns() == 0; });
}

// The queue is swapped out first, so tasks posted by these tasks stay queued for a later call.
void RecordingView::RunQueued() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    tasks.swap(queue_);
  }
  for (auto& task : tasks) task();
}

size_t RecordingView::Queued() {
  std::lock_guard<std::mutex> guard(mutex_);
  return queue_.size();
}

// The call is logged and announced before it waits, so WaitForCalls also sees held calls. The
// result is picked after the release, so one pushed during the hold still counts. A queued failure
// is used up by the next call of any operation, even one that returns kLinkOk.
LinkResult FakeRouter::Take(std::deque<LinkResult>& queue, Call call) {
  call.thread = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(mutex_);
  calls_.push_back(std::move(call));
  cv_.notify_all();
  cv_.wait(guard, [this] { return !held_; });
  if (!failures_.empty()) {
    SetLastLinkFailure(failures_.front());
    failures_.pop_front();
  }
  if (queue.empty()) return kLinkOk;
  LinkResult result = queue.front();
  queue.pop_front();
  return result;
}

LinkResult FakeRouter::FetchStatus(PageKind, const std::optional<std::string>& host,
                                   const std::string& user, const SecretString& password,
                                   RouterStatus* status) {
  // The status is written only on success; on failure the caller's object stays untouched, apart
  // from what the caller put there.
  LinkResult result = Take(fetch_, {"fetch", host, user, std::string(password.view()), "", -1, {}});
  if (result == kLinkOk) {
    std::lock_guard<std::mutex> guard(mutex_);
    *status = status_;
  }
  return result;
}

LinkResult FakeRouter::SendCommand(const std::string& remoteUser,
                                   const SecretString& remotePassword,
                                   const SecretString& adminPassword, CommandKind kind) {
  return Take(command_, {"command",
                         std::nullopt,
                         remoteUser,
                         std::string(remotePassword.view()),
                         std::string(adminPassword.view()),
                         kind,
                         {}});
}

// There is no script for this operation: the empty queue makes it return kLinkOk, though it can
// still be held.
LinkResult FakeRouter::SetAdminPassword(const SecretString& newPassword) {
  std::deque<LinkResult> none;
  return Take(none, {"password", std::nullopt, "", "", std::string(newPassword.view()), -1, {}});
}

LinkResult FakeRouter::CheckInternet() {
  return Take(check_, {"check", std::nullopt, "", "", "", -1, {}});
}

void FakeRouter::PushFetch(LinkResult result) {
  std::lock_guard<std::mutex> guard(mutex_);
  fetch_.push_back(result);
}

void FakeRouter::PushCommand(LinkResult result) {
  std::lock_guard<std::mutex> guard(mutex_);
  command_.push_back(result);
}

void FakeRouter::PushCheck(LinkResult result) {
  std::lock_guard<std::mutex> guard(mutex_);
  check_.push_back(result);
}

void FakeRouter::PushFailure(const LinkFailure& failure) {
  std::lock_guard<std::mutex> guard(mutex_);
  failures_.push_back(failure);
}

void FakeRouter::SetStatus(const RouterStatus& status) {
  std::lock_guard<std::mutex> guard(mutex_);
  status_ = status;
}

void FakeRouter::Hold() {
  std::lock_guard<std::mutex> guard(mutex_);
  held_ = true;
}

void FakeRouter::Release() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    held_ = false;
  }
  // Held calls and WaitForCalls share this condition variable, so all waiters must wake and check
  // their own condition.
  cv_.notify_all();
}

// Returns silently when the bound passes, so a test has to check the number of calls itself.
void FakeRouter::WaitForCalls(size_t count) {
  std::unique_lock<std::mutex> guard(mutex_);
  cv_.wait_for(guard, kHangBound, [&] { return calls_.size() >= count; });
}

std::vector<FakeRouter::Call> FakeRouter::calls() {
  std::lock_guard<std::mutex> guard(mutex_);
  return calls_;
}

size_t FakeRouter::Count(const std::string& operation) {
  std::lock_guard<std::mutex> guard(mutex_);
  size_t n = 0;
  for (const Call& call : calls_) n += call.operation == operation ? 1 : 0;
  return n;
}

// With the clock at 100 and until at 160, a tick armed for 90 fires at 100 and one armed for 130
// fires at 130; one armed for exactly 160 still fires. After a hang the clock stays where it was.
std::vector<int64_t> PassTime(Controller& controller, RecordingView& view, FakeClock& clock,
                              int64_t until, bool* hung) {
  std::vector<int64_t> fired;
  if (hung != nullptr) *hung = false;
  while (view.armedSecond.has_value() && *view.armedSecond <= until) {
    const int64_t moment = *view.armedSecond;
    // A moment already passed fires at once, at the present time.
    if (moment > clock.Now()) clock.Set(moment);
    fired.push_back(clock.Now());
    // Cleared before the tick runs, since the tick may arm the next moment and clearing afterwards
    // would wipe that out.
    view.armedSecond.reset();  // single shot
    controller.OnTimer(kTimerSecond);
    if (!view.Pump(controller)) {
      if (hung != nullptr) *hung = true;
      return {};
    }
  }
  if (until > clock.Now()) clock.Set(until);
  return fired;
}

RouterStatus MakeStatus(int32_t batteryPercent, int32_t connectionType, int32_t firmwareUpdate) {
  RouterStatus s;
  s.firmware_version = "2.3.1";
  s.firmware_update = firmwareUpdate;
  // Integer division gives the bars, so 27 percent is 2 bars and 5 percent is 0. A negative
  // percentage, as used for charging, gives 10.
  s.battery_bars = batteryPercent < 0 ? 10 : batteryPercent / 10;
  s.battery_percent = batteryPercent;
  s.connection_type = connectionType;
  s.connection_text = connectionType == 0 ? "未接続" : "WiMAX";
  s.radio_level = 5;
  s.wan_address = "10.64.12.7";
  s.domain_name = "wimax.example.ne.jp";
  s.wifi_wan_link = "有効";
  return s;
}

}  // namespace korvo::test
