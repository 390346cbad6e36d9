// The worker pool on its own, with real threads and the test thread as the UI thread: the three
// steps of a run in order and each on its thread, one worker serving run after run, a worker of
// its own for a run that finds every worker busy (its work hanging, or its end step not done
// yet), and destruction at each point a run can be at, with no step running afterwards.
#include "controller/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/test_doubles.h"

namespace korvo {
namespace {

// A gate a step waits at until the test opens it.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> guard(mutex_);
    cv_.wait(guard, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// What the steps of the runs did, in order, and on which thread.
struct Journal {
  struct Entry {
    std::string step;
    std::thread::id thread;
  };
  std::mutex mutex;
  std::vector<Entry> entries;

  void Note(const std::string& step) {
    std::lock_guard<std::mutex> guard(mutex);
    entries.push_back({step, std::this_thread::get_id()});
  }
  std::vector<Entry> Entries() {
    std::lock_guard<std::mutex> guard(mutex);
    return entries;
  }
  std::vector<std::string> Steps() {
    std::vector<std::string> steps;
    for (const Entry& entry : Entries()) steps.push_back(entry.step);
    return steps;
  }
  std::thread::id ThreadOf(const std::string& step) {
    std::lock_guard<std::mutex> guard(mutex);
    for (const Entry& entry : entries) {
      if (entry.step == step) return entry.thread;
    }
    return {};
  }
};

class WorkerPoolTest : public ::testing::Test {
 protected:
  // The UI thread's queue: the test thread runs what is posted to it.
  test::RecordingView ui;
  Journal journal;
  std::unique_ptr<WorkerPool> pool = std::make_unique<WorkerPool>(
      [this](std::function<void()> task) { ui.PostToUi(std::move(task)); });

  // A run whose steps note themselves as "<name> begin", "<name> work" and "<name> end";
  // `work` runs inside its work step, `end` inside its end step.
  void Start(const std::string& name, const std::function<void()>& work = {},
             const std::function<void()>& end = {}) {
    pool->Start([this, name] { journal.Note(name + " begin"); },
                [this, name, work] {
                  if (work) work();
                  journal.Note(name + " work");
                },
                [this, name, end] {
                  journal.Note(name + " end");
                  if (end) end();
                });
  }
  void Finish() {
    ASSERT_TRUE(ui.PumpUntil([this] { return pool->ActiveRuns() == 0; })) << "a run hung";
  }
  // Waits, running nothing, until a step is posted to the UI thread; false after a bound.
  bool WaitForPostedStep() {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ui.Queued() == 0) {
      if (std::chrono::steady_clock::now() > bound) return false;
      std::this_thread::yield();
    }
    return true;
  }
};

TEST_F(WorkerPoolTest, TheStepsOfARunInOrderEachOnItsThread) {
  std::atomic<bool> beginDone{false};
  bool beginDoneAtWork = false;
  pool->Start([&] { beginDone = true; }, [&] { beginDoneAtWork = beginDone.load(); }, [] {});
  Start("run");
  EXPECT_EQ(pool->ActiveRuns(), 2);
  EXPECT_TRUE(journal.Steps().empty()) << "nothing runs before the UI thread takes its steps";
  Finish();
  EXPECT_TRUE(beginDoneAtWork) << "the begin step completes before the work starts";
  EXPECT_EQ(journal.Steps(), (std::vector<std::string>{"run begin", "run work", "run end"}));
  EXPECT_EQ(journal.ThreadOf("run begin"), std::this_thread::get_id());
  EXPECT_EQ(journal.ThreadOf("run end"), std::this_thread::get_id());
  EXPECT_NE(journal.ThreadOf("run work"), std::this_thread::get_id());
  EXPECT_EQ(pool->ActiveRuns(), 0);
}

TEST_F(WorkerPoolTest, OneWorkerServesRunAfterRun) {
  for (int i = 0; i < 20; ++i) {
    Start("run " + std::to_string(i));
    Finish();
  }
  std::set<std::thread::id> threads;
  for (const Journal::Entry& entry : journal.Entries()) {
    if (entry.step.ends_with(" work")) threads.insert(entry.thread);
  }
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(pool->Workers(), 1);
}

TEST_F(WorkerPoolTest, ARunThatFindsEveryWorkerBusyGetsOneOfItsOwnThatStays) {
  Gate hang;
  Start("hanging", [&] { hang.Wait(); });
  ASSERT_TRUE(ui.PumpUntil([&] { return ui.Queued() == 0 && !journal.Steps().empty(); }));
  Start("second");
  // The second run ends while the first still hangs in its work.
  ASSERT_TRUE(ui.PumpUntil([&] { return journal.ThreadOf("second end") != std::thread::id(); }));
  EXPECT_EQ(pool->Workers(), 2);
  EXPECT_EQ(pool->ActiveRuns(), 1);
  EXPECT_NE(journal.ThreadOf("second work"), std::thread::id());
  hang.Open();
  Finish();
  EXPECT_NE(journal.ThreadOf("hanging work"), journal.ThreadOf("second work"));

  // Two workers now serve what comes later, one run or two at a time.
  for (int i = 0; i < 5; ++i) {
    Start("later " + std::to_string(i));
    Start("later too " + std::to_string(i));
    Finish();
  }
  EXPECT_EQ(pool->Workers(), 2);
}

TEST_F(WorkerPoolTest, AWorkerIsBusyUntilItsEndStepHasCompleted) {
  // A run started from the end step of another (a box waiting for the user there lets the user
  // start one) finds that step's worker busy: a worker is started for it. (Either worker may
  // serve it, as the first is free again by the time its begin step has run.)
  Start("first", {}, [&] { Start("from the end step"); });
  Finish();
  EXPECT_EQ(pool->Workers(), 2);
  // Once the end step has completed, the worker is free: the next run needs no new one.
  Start("after");
  Finish();
  EXPECT_EQ(pool->Workers(), 2);
  EXPECT_EQ(journal.Steps().back(), "after end");
}

TEST_F(WorkerPoolTest, DestroyedBeforeTheBeginStepRunsNothing) {
  Start("run");
  pool.reset();  // the worker waiting for its first run ends and is joined
  ui.RunQueued();
  EXPECT_TRUE(journal.Steps().empty());
}

TEST_F(WorkerPoolTest, DestroyedWhileTheEndStepWaitsReleasesTheWorker) {
  Start("run");
  ui.RunQueued();                    // the begin step
  ASSERT_TRUE(WaitForPostedStep());  // the end step
  EXPECT_EQ(journal.Steps(), (std::vector<std::string>{"run begin", "run work"}));
  EXPECT_EQ(pool->ActiveRuns(), 1);
  pool.reset();  // the worker waiting for its end step is released and joined
  ui.RunQueued();
  EXPECT_EQ(journal.Steps(), (std::vector<std::string>{"run begin", "run work"}));
}

TEST_F(WorkerPoolTest, DestroyedDuringTheWorkJoinsTheWorkerAfterItAndRunsNoEndStep) {
  Gate hang;
  std::atomic<bool> workStarted{false};
  std::atomic<bool> workReturned{false};
  pool->Start([] {},
              [&] {
                workStarted = true;
                hang.Wait();
                workReturned = true;
              },
              [&] { journal.Note("end"); });
  ASSERT_TRUE(ui.PumpUntil([&] { return workStarted.load(); }));
  bool returnedWhenDestroyed = false;
  std::thread destroyer([&] {
    pool.reset();
    returnedWhenDestroyed = workReturned.load();
  });
  hang.Open();
  destroyer.join();
  EXPECT_TRUE(returnedWhenDestroyed) << "the destructor waits for the work";
  ui.RunQueued();
  EXPECT_TRUE(journal.Steps().empty()) << "no end step after the pool is gone";
}

}  // namespace
}  // namespace korvo
