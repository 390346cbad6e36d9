// The real main window's runs on real threads: one worker thread serves poll after poll, each
// started by the window's own tick in its second, and closing the window while a run waits
// (in the router, or for its end step) neither hangs nor lets the run reach the window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "app/system_clock.h"
#include "support/process_threads.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

using test::ProcessThreads;

// The harness's router, watched: which thread each status read ran on and at what second;
// while held, a read waits until released.
class WatchedRouter : public RouterOperations {
 public:
  WatchedRouter(RouterOperations& inner, Clock& clock) : inner_(inner), clock_(clock) {}

  LinkResult FetchStatus(PageKind page, const std::optional<std::string>& host,
                         const std::string& user, const SecretString& password,
                         RouterStatus* status) override {
    {
      std::unique_lock<std::mutex> guard(mutex_);
      reads_.push_back({std::this_thread::get_id(), clock_.Now()});
      cv_.notify_all();
      cv_.wait(guard, [this] { return !held_; });
    }
    const LinkResult result = inner_.FetchStatus(page, host, user, password, status);
    std::lock_guard<std::mutex> guard(mutex_);
    ++ended_;
    return result;
  }
  LinkResult SendCommand(const std::string& remoteUser, const SecretString& remotePassword,
                         const SecretString& adminPassword, CommandKind kind) override {
    return inner_.SendCommand(remoteUser, remotePassword, adminPassword, kind);
  }
  LinkResult SetAdminPassword(const SecretString& newPassword) override {
    return inner_.SetAdminPassword(newPassword);
  }
  LinkResult CheckInternet() override { return inner_.CheckInternet(); }

  struct Read {
    std::thread::id thread;
    int64_t second;
  };
  std::vector<Read> Reads() {
    std::lock_guard<std::mutex> guard(mutex_);
    return reads_;
  }
  size_t Ended() {
    std::lock_guard<std::mutex> guard(mutex_);
    return ended_;
  }
  void Hold() {
    std::lock_guard<std::mutex> guard(mutex_);
    held_ = true;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      held_ = false;
    }
    cv_.notify_all();
  }

 private:
  RouterOperations& inner_;
  Clock& clock_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Read> reads_;
  size_t ended_ = 0;
  bool held_ = false;
};

class MainWindowWorkerTest : public ::testing::Test {
 protected:
  // Polls at every second: the tick is armed for each next second.
  test::WindowHarness h{"[application_info]\nreload_cycle=0\n"};
  SystemClock clock;
  WatchedRouter router{h.router, clock};

  void TearDown() override {
    router.Release();
    h.window.reset();
  }

  void Open() {
    WindowServices services;
    services.router = &router;
    services.clock = &clock;
    services.messages = &h.messages;
    services.modal = &h.modal;
    services.urls = &h.urls;
    services.trayIcon = &h.trayIcon;
    services.dialogs = &h.dialogs;
    services.settingsFiles.profilePath =
        h.dir.filePath(QStringLiteral("KorvoWiMaxTool.ini")).toStdString();
    services.settingsFiles.keyPath = h.dir.filePath(QStringLiteral("secret.key")).toStdString();
    services.updateStartupShortcut = [](bool) {};
    h.window = std::make_unique<MainWindow>(std::move(services));
    h.window->OnInitDialog();
  }

  size_t Modifies() {
    size_t count = 0;
    for (const auto& call : h.trayIcon.Calls()) {
      if (call.kind == RecordingTrayIcon::Call::Modify) ++count;
    }
    return count;
  }
};

TEST_F(MainWindowWorkerTest, OneWorkerThreadServesPollAfterPollStartedByTheArmedTick) {
  Open();
  ASSERT_TRUE(test::ProcessUntil(
      [&] { return router.Ended() == 1 && h.window->controller().ActiveRuns() == 0; }));
  const int threadsAfterFirstPoll = ProcessThreads();
  // Nothing but the window's own tick starts these.
  ASSERT_TRUE(test::ProcessUntil([&] { return router.Ended() >= 4; }));
  ASSERT_TRUE(h.Settle());

  const std::vector<WatchedRouter::Read> reads = router.Reads();
  ASSERT_GE(reads.size(), 4u);
  std::set<std::thread::id> threads;
  for (size_t i = 0; i < reads.size(); ++i) {
    threads.insert(reads[i].thread);
    // Never two in one second: a poll waits for a later second than the previous one began in.
    if (i > 0) {
      EXPECT_GT(reads[i].second, reads[i - 1].second) << "poll " << i;
    }
  }
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  EXPECT_EQ(h.window->controller().WorkerThreads(), 1);
  EXPECT_EQ(ProcessThreads(), threadsAfterFirstPoll);
}

TEST_F(MainWindowWorkerTest, ClosingWhileAPollIsInTheRouter) {
  router.Hold();
  Open();
  ASSERT_TRUE(test::ProcessUntil([&] { return router.Reads().size() == 1; }));
  const size_t modifies = Modifies();
  std::atomic<bool> closing{false};
  std::thread releaser([&] {
    while (!closing.load()) std::this_thread::yield();
    router.Release();  // the read ends within the client's time-outs
  });
  closing.store(true);
  h.window.reset();  // waits for the worker
  releaser.join();
  test::ProcessPending();
  EXPECT_EQ(router.Ended(), 1u);
  EXPECT_EQ(Modifies(), modifies) << "the ended read reached no window";
}

TEST_F(MainWindowWorkerTest, ClosingWhileAPollWaitsForItsEndStep) {
  router.Hold();
  Open();
  ASSERT_TRUE(test::ProcessUntil([&] { return router.Reads().size() == 1; }));
  const size_t modifies = Modifies();
  // From here on the window handles no event: the end step the worker posts stays queued.
  router.Release();
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (router.Ended() == 0 && std::chrono::steady_clock::now() < bound) {
    std::this_thread::yield();
  }
  ASSERT_EQ(router.Ended(), 1u);
  EXPECT_EQ(h.window->controller().ActiveRuns(), 1);
  h.window.reset();  // releases the worker waiting for its end step
  test::ProcessPending();
  EXPECT_EQ(Modifies(), modifies) << "the end step never ran";
}

}  // namespace
}  // namespace korvo
