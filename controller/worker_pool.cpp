#include "controller/worker_pool.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace korvo {

// Shared by the pool, its workers and the steps posted to the UI thread, which may run after
// the pool is gone: once `alive` is false, no step runs any more, waiting workers are released
// and idle ones end.
struct WorkerPool::Shared {
  std::mutex m;
  // A begun run waits in `runs`. A worker whose end step completed waits here too, so
  // completing that step need not wake it.
  std::condition_variable runReady;
  bool alive = true;
  std::deque<std::shared_ptr<Run>> runs;  // begun runs no worker has taken yet
  int freeWorkers = 0;                    // workers neither in a run nor promised one
  std::atomic<int> activeRuns{0};
};

struct WorkerPool::Run {
  std::function<void()> begin;
  std::function<void()> work;
  std::function<void()> end;
  bool ended = false;  // the end step completed; guarded by Shared::m
};

WorkerPool::WorkerPool(PostToUi postToUi)
    : postToUi_(std::move(postToUi)), shared_(std::make_shared<Shared>()) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> guard(shared_->m);
    shared_->alive = false;
  }
  shared_->runReady.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

int WorkerPool::ActiveRuns() const {
  return shared_->activeRuns.load();
}

int WorkerPool::Workers() const {
  return static_cast<int>(threads_.size());
}

void WorkerPool::Start(std::function<void()> begin, std::function<void()> work,
                       std::function<void()> end) {
  std::shared_ptr<Shared> shared = shared_;
  shared->activeRuns.fetch_add(1);
  bool needThread = false;
  {
    std::lock_guard<std::mutex> guard(shared->m);
    if (shared->freeWorkers > 0) {
      --shared->freeWorkers;  // promised to this run
    } else {
      needThread = true;  // every worker is busy: this run gets one of its own
    }
  }
  if (needThread) threads_.emplace_back([this, shared] { WorkerLoop(shared); });

  auto run = std::make_shared<Run>();
  run->begin = std::move(begin);
  run->work = std::move(work);
  run->end = std::move(end);
  // The begin step runs on the UI thread before any worker sees the run.
  postToUi_([shared, run] {
    {
      std::lock_guard<std::mutex> check(shared->m);
      if (!shared->alive) return;  // the pool is gone
    }
    run->begin();
    {
      std::lock_guard<std::mutex> hand(shared->m);
      shared->runs.push_back(run);
    }
    // All: a worker still waiting after its end step waits here too.
    shared->runReady.notify_all();
  });
}

void WorkerPool::WorkerLoop(const std::shared_ptr<Shared>& shared) {
  std::unique_lock<std::mutex> guard(shared->m);
  for (;;) {
    shared->runReady.wait(guard, [&] { return !shared->alive || !shared->runs.empty(); });
    if (!shared->alive) return;
    std::shared_ptr<Run> run = std::move(shared->runs.front());
    shared->runs.pop_front();
    guard.unlock();

    run->work();

    guard.lock();
    if (!shared->alive) return;
    // The end step may read what the work left in the run: the run stays this worker's until
    // the step has completed.
    postToUi_([shared, end = &run->end, ended = &run->ended] {
      {
        std::lock_guard<std::mutex> check(shared->m);
        if (!shared->alive) return;  // the pool is gone; the worker was released
      }
      (*end)();
      std::lock_guard<std::mutex> finish(shared->m);
      *ended = true;
      // The run has ended and its worker is free from now on: a run started before the
      // worker goes on is its next one.
      ++shared->freeWorkers;
      shared->activeRuns.fetch_sub(1);
    });
    // The worker has nothing to do but wait for its next run: left asleep until that run (or
    // the pool's end) wakes it.
    shared->runReady.wait(guard,
                          [&] { return !shared->alive || (run->ended && !shared->runs.empty()); });
  }
}

}  // namespace korvo
