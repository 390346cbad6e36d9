// Long-lived worker threads for runs of three steps: a begin step on the UI thread, the work on
// a worker thread, an end step on the UI thread while the worker waits for it. Qt-free: steps
// reach the UI thread through the function the pool is given (View::PostToUi).
//
// The begin step completes before the work starts, and the end step completes before its
// worker takes another run; the worker is free for the next run from the moment its end step
// completes. A worker with no run waits on a condition variable; a run that finds every worker
// busy (a command started while a poll hangs in the router) gets a worker of its own, which
// stays for later runs. Destroying the pool drops the steps that have not run yet, releases
// idle and waiting workers and joins them; a worker still in its work is joined when the work
// returns, and no step of any run runs afterwards.
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace korvo {

class WorkerPool {
 public:
  // Runs a task later on the UI thread. Called from any thread, possibly with a lock of the
  // pool held: it must never run the task before returning.
  using PostToUi = std::function<void(std::function<void()>)>;

  explicit WorkerPool(PostToUi postToUi);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts a run: `begin` is posted to the UI thread; once it has completed, `work` runs on a
  // worker thread, then `end` on the UI thread. On the UI thread.
  void Start(std::function<void()> begin, std::function<void()> work, std::function<void()> end);

  // Runs started whose end step has not completed yet. On the UI thread.
  int ActiveRuns() const;
  // Worker threads started so far (they live as long as the pool). On the UI thread.
  int Workers() const;

 private:
  struct Shared;
  struct Run;

  // A worker thread's life: takes runs whose begin step has completed, until the pool goes.
  void WorkerLoop(const std::shared_ptr<Shared>& shared);

  PostToUi postToUi_;
  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> threads_;
};

}  // namespace korvo
