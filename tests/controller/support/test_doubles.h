// A recording view that acts as the UI thread's queue, a scripted router and a settable clock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "controller/controller.h"
#include "controller/view.h"
#include "router/link_failure.h"
#include "router/router_operations.h"

namespace korvo::test {

class FakeClock : public Clock {
 public:
  explicit FakeClock(int64_t start = 1'700'000'000) : now_(start) {}
  int64_t Now() override { return now_.load(); }
  void Set(int64_t now) { now_.store(now); }
  void Advance(int64_t seconds) { now_.fetch_add(seconds); }

 private:
  std::atomic<int64_t> now_;
};

// Records what the controller asks of the window. The test thread is the UI thread: tasks
// posted from workers wait in a queue until Pump runs them.
class RecordingView : public View {
 public:
  struct Control {
    bool shown = false;
    bool enabled = false;
  };

  RecordingView();

  void ShowControl(int id, bool show) override;
  void EnableControl(int id, bool enable) override;
  void FocusControl(int id) override;
  MsgAnswer ShowMessage(StringId stringId, MsgButtons buttons, MsgIcon icon) override;
  void InvalidateDetail() override { ++detailInvalidations; }
  void RedrawControls() override { ++redraws; }
  void UpdateTrayIcon(const std::string& tip, int iconId) override;
  void OpenUrl(const std::string& url) override { urls.push_back(url); }
  void PostCommand(int commandId) override { postedCommands.push_back(commandId); }
  void EndDialog() override { ++endDialogs; }
  bool RunOptionsDialog() override;
  bool ArrangeLayout() override;
  void SetTimerRunning(int timerId, bool running) override;
  void ArmSecondTimer(std::optional<int64_t> second) override;
  void PostToUi(std::function<void()> task) override;

  // Runs posted tasks until `controller` has no run left and the queue is empty. False when
  // that did not happen within a generous bound (a hung run).
  bool Pump(const Controller& controller);
  // Runs posted tasks until `done` holds while nothing is queued. False on the same bound.
  bool PumpUntil(const std::function<bool()>& done);
  // Runs what is queued now, without waiting.
  void RunQueued();
  size_t Queued();

  // Only the control calls (show, enable, focus), in order, as "enable 1004 0" and so on.
  std::vector<std::string> controlLog;
  std::map<int, Control> controls;
  int focus = 0;
  std::vector<int> messages;           // string ids, in order
  std::map<int, MsgAnswer> answers;    // by string id; otherwise Ok, and No for Yes/No
  std::function<void(int)> onMessage;  // runs while a message is "open"
  std::deque<bool> optionsAnswers;     // RunOptionsDialog results; false when empty
  int optionsRuns = 0;
  std::deque<bool> layoutAnswers;  // ArrangeLayout results; true when empty
  int layoutCalls = 0;
  std::map<int, bool> timers;
  std::optional<int64_t> armedSecond;           // the one-second tick's moment; none: disarmed
  std::vector<std::optional<int64_t>> armings;  // every ArmSecondTimer call, in order
  std::vector<std::string> tips;
  std::vector<int> trayIcons;
  std::vector<std::string> urls;
  std::vector<int> postedCommands;
  int endDialogs = 0;
  int redraws = 0;
  int detailInvalidations = 0;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
};

// Scripted router operations. Results are taken from the front of each queue (kLinkOk when
// empty); while held, calls wait until released.
class FakeRouter : public RouterOperations {
 public:
  struct Call {
    std::string operation;  // "fetch", "command", "password", "check"
    std::optional<std::string> host;
    std::string user;
    std::string password;
    std::string adminPassword;
    int kind = -1;
    std::thread::id thread;  // the thread that made the call
  };

  LinkResult FetchStatus(PageKind page, const std::optional<std::string>& host,
                         const std::string& user, const SecretString& password,
                         RouterStatus* status) override;
  LinkResult SendCommand(const std::string& remoteUser, const SecretString& remotePassword,
                         const SecretString& adminPassword, CommandKind kind) override;
  LinkResult SetAdminPassword(const SecretString& newPassword) override;
  LinkResult CheckInternet() override;

  void PushFetch(LinkResult result);
  void PushCommand(LinkResult result);
  void PushCheck(LinkResult result);
  // The record of why it failed that the next call leaves on its thread, as RouterClient does.
  void PushFailure(const LinkFailure& failure);
  void SetStatus(const RouterStatus& status);
  void Hold();
  void Release();
  // Waits until `count` calls have reached the router (held or not).
  void WaitForCalls(size_t count);
  std::vector<Call> calls();
  size_t Count(const std::string& operation);

 private:
  LinkResult Take(std::deque<LinkResult>& queue, Call call);

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<LinkResult> fetch_, command_, check_;
  std::deque<LinkFailure> failures_;
  RouterStatus status_;
  bool held_ = false;
  std::vector<Call> calls_;
};

// Time passes until `until`, the tick firing at each moment it is armed for on the way: the
// clock is set to that moment, the tick runs and so do the steps of the runs it starts. The
// clock is at `until` afterwards. The moments the tick fired at, in order; nothing when a run
// hung (with `hung` set).
std::vector<int64_t> PassTime(Controller& controller, RecordingView& view, FakeClock& clock,
                              int64_t until, bool* hung = nullptr);

// A router status with the given battery percentage and connection, the rest plausible.
RouterStatus MakeStatus(int32_t batteryPercent = 80, int32_t connectionType = 2,
                        int32_t firmwareUpdate = 0);

}  // namespace korvo::test
