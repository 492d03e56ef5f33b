#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "batch/Job.h"
#include "batch/Settings.h"
#include "platform/window/WindowHost.h"

namespace app {

// The conversions of one drop, on worker threads (one per processor) beside the user-interface
// thread, which keeps its ordinary event loop and hears of progress and of the end through it.
class WindowBatch {
 public:
  struct Calls {
    // On the user-interface thread, soon after one or more pictures are done; never lower than
    // the count it gave before.
    std::function<void(std::size_t done)> progress;
    // On the user-interface thread, once every job has its result, or has been left pending
    // because the batch was stopped.
    std::function<void()> finished;
  };

  // Made on the user-interface thread, whose event loop must run for the calls to come.
  WindowBatch(std::vector<dropshrink::batch::Job> jobs, const dropshrink::batch::Settings& settings,
              Calls calls);
  // Stops the batch and waits for the pictures in flight, so none is left half-written.
  ~WindowBatch();
  WindowBatch(const WindowBatch&) = delete;
  WindowBatch& operator=(const WindowBatch&) = delete;

  // No further picture is started; those in flight finish.
  void Stop();
  // The pictures to convert when the batch began.
  std::size_t Total() const { return total_; }
  // Complete once `finished` has been called.
  const std::vector<dropshrink::batch::Job>& Jobs() const;

 private:
  struct State;
  // Posted calls hold the state weakly: one that arrives after the batch is gone does nothing.
  static void PostProgress(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::size_t total_ = 0;
  platform::BackgroundWork work_;
  std::jthread runner_;
};

}  // namespace app
