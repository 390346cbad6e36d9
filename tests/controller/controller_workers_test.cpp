// The controller's runs on its worker pool, with real threads: one long-lived worker serves
// poll after poll and command after command, a command started while a poll hangs gets a second
// one, nothing of an earlier run leaks into a later one on the same thread, and destroying the
// controller releases its workers with no step of theirs reaching the view. The pool on its own:
// worker_pool_test.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "controller/controller.h"
#include "res/resource_ids.h"
#include "router/link_failure.h"
#include "support/process_threads.h"
#include "support/test_doubles.h"

namespace korvo {
namespace {

using Op = WorkerOperation;

using test::ProcessThreads;

// The kernel lists a joined thread for a moment after the join returns: waits (bounded) until
// the count of this process's threads is `count`, and returns the count then.
int ProcessThreadsOnceThereAre(int count) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int now = ProcessThreads();
  while (now != count && std::chrono::steady_clock::now() < bound) {
    std::this_thread::yield();
    now = ProcessThreads();
  }
  return now;
}

class Ended : public StatusObserver {
 public:
  void OnPollSucceeded(int64_t, const StatusSummary&) override {}
  void OnPollFailed(int64_t) override {}
  void OnLowBattery(int32_t) override {}
  void OnStatusLost() override {}
  void OnStatusRecovered() override {}
  void OnRunEnded(Op, LinkResult result, const LinkFailure& failure) override {
    runs.push_back({result, failure.cause});
  }
  std::vector<std::pair<LinkResult, LinkCause>> runs;
};

class ControllerWorkersTest : public ::testing::Test {
 protected:
  test::FakeClock clock;
  test::RecordingView view;
  test::FakeRouter router;
  std::unique_ptr<Controller> c = std::make_unique<Controller>(view, router, clock);

  void Pump() { ASSERT_TRUE(view.Pump(*c)) << "a run did not end"; }
  void Start() {
    c->settings().reload_cycle = 0;
    router.SetStatus(test::MakeStatus(80, 2));
    c->Start();
    Pump();
  }
  // After Start: a poll hangs in the router, and a switch started meanwhile reaches it too.
  void SwitchWhileAPollHangs() {
    router.Hold();
    c->OnButton(IDC_RELOAD);
    ASSERT_TRUE(view.PumpUntil([&] { return router.calls().size() == 2; }));
    // The switch does not wait for the poll.
    c->OnButton(IDC_SWITCH);
    ASSERT_TRUE(view.PumpUntil([&] { return router.calls().size() == 3; }));
  }
};

TEST_F(ControllerWorkersTest, OneWorkerThreadServesEveryRun) {
  Start();
  const int threadsAfterFirstRun = ProcessThreads();
  ASSERT_GT(threadsAfterFirstRun, 0);
  for (int i = 0; i < 12; ++i) {
    clock.Advance(1);
    c->OnTimer(kTimerSecond);  // a poll
    Pump();
    c->OnButton(i % 2 == 0 ? IDC_SWITCH : IDC_CHECK);
    Pump();
    clock.Advance(1);
    c->OnTimer(kTimerSecond);  // settles it
    Pump();
  }
  const std::vector<test::FakeRouter::Call> calls = router.calls();
  ASSERT_EQ(calls.size(), 25u);
  std::set<std::thread::id> threads;
  for (const auto& call : calls) threads.insert(call.thread);
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_NE(*threads.begin(), std::this_thread::get_id()) << "router calls stay off the UI thread";
  EXPECT_EQ(c->WorkerThreads(), 1);
  EXPECT_EQ(ProcessThreads(), threadsAfterFirstRun);
}

TEST_F(ControllerWorkersTest, ARunThatFindsTheWorkerBusyGetsASecondOneThatStays) {
  Start();
  ASSERT_NO_FATAL_FAILURE(SwitchWhileAPollHangs());
  EXPECT_EQ(c->WorkerThreads(), 2);
  const auto calls = router.calls();
  EXPECT_NE(calls[1].thread, calls[2].thread);
  router.Release();
  Pump();

  const size_t polls = router.Count("fetch");
  for (int i = 0; i < 10 && router.Count("fetch") < polls + 3; ++i) {
    clock.Advance(1);
    c->OnTimer(kTimerSecond);
    Pump();
  }
  EXPECT_EQ(router.Count("fetch"), polls + 3);
  EXPECT_EQ(c->WorkerThreads(), 2) << "the two workers serve what comes later";
}

TEST_F(ControllerWorkersTest, AFailureRecordedByAnEarlierRunIsNotALaterRunsFailure) {
  Ended ended;
  c->SetStatusObserver(&ended);
  LinkFailure failure;
  failure.cause = LinkCause::ConnectionRefused;
  router.PushFailure(failure);
  router.PushFetch(kLinkNoConnection);
  Start();
  // The fake leaves the thread's record alone from now on, as a router that records nothing.
  c->OnButton(IDC_RELOAD);
  Pump();
  ASSERT_EQ(c->WorkerThreads(), 1);
  EXPECT_EQ(ended.runs,
            (std::vector<std::pair<LinkResult, LinkCause>>{
                {kLinkNoConnection, LinkCause::ConnectionRefused}, {kLinkOk, LinkCause::None}}));
  c.reset();
}

TEST_F(ControllerWorkersTest, DestroyedWhileTheRunWaitsForItsEndStep) {
  Start();
  c->OnButton(IDC_RELOAD);
  view.RunQueued();  // the begin step: the run goes to the worker
  // The router call ends; its end step waits in the queue with the worker waiting for it.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (view.Queued() == 0 && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
  ASSERT_EQ(view.Queued(), 1u);
  ASSERT_EQ(c->ActiveRuns(), 1);
  const size_t tips = view.tips.size();
  const int redraws = view.redraws;
  c.reset();  // releases the waiting worker and joins it
  view.RunQueued();
  EXPECT_EQ(view.tips.size(), tips);
  EXPECT_EQ(view.redraws, redraws);
}

TEST_F(ControllerWorkersTest, DestroyedWithIdleWorkers) {
  Start();
  ASSERT_NO_FATAL_FAILURE(SwitchWhileAPollHangs());
  router.Release();
  Pump();
  ASSERT_EQ(c->WorkerThreads(), 2);
  const int before = ProcessThreads();
  c.reset();  // both wait for a run: they end and are joined
  EXPECT_EQ(ProcessThreadsOnceThereAre(before - 2), before - 2);
}

}  // namespace
}  // namespace korvo
