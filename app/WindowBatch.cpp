/*
 * Runs a drop's jobs on a runner thread through RunBatch, sharing a State with the user-interface
 * thread. The runner counts conversions in done and posts progress and finished calls through
 * platform::PostTask. Stop sets the flag that RunBatch polls, and each posted call locks a weak
 * pointer, so it does nothing once the batch is gone.
 */
#include "app/WindowBatch.h"

#include <algorithm>
#include <atomic>

#include "batch/ConvertJob.h"
#include "batch/Runner.h"

namespace app {

using dropshrink::batch::Job;
using dropshrink::batch::Verdict;

struct WindowBatch::State {
  std::vector<Job> jobs;
  Calls calls;
  std::atomic<std::size_t> done{0};
  std::atomic<bool> stopped{false};
  // A progress call is on its way: later pictures ride on it instead of queueing calls of their
  // own.
  std::atomic<bool> progressPosted{false};
};

void WindowBatch::PostProgress(const std::shared_ptr<State>& state) {
  // exchange returns the old value, so only the first picture since the last delivered call posts.
  // The task clears the flag before reading done, so a picture finished after that read posts
  // again.
  if (state->progressPosted.exchange(true)) return;
  platform::PostTask([weak = std::weak_ptr(state)] {
    if (const auto held = weak.lock()) {
      held->progressPosted = false;
      held->calls.progress(held->done);
    }
  });
}

WindowBatch::WindowBatch(std::vector<Job> jobs, const dropshrink::batch::Settings& settings,
                         Calls calls)
    : state_(std::make_shared<State>(std::move(jobs), std::move(calls))) {
  // Only Pending jobs count; the convert call skips any other job too, so done can reach this
  // total.
  total_ = static_cast<std::size_t>(std::ranges::count(state_->jobs, Verdict::Pending,
                                                       [](const Job& job) { return job.verdict; }));
  const int threads = dropshrink::batch::DefaultThreads();
  // The runner is joined before the state can go, so it may hold it plainly.
  runner_ = std::jthread([state = state_.get(), weak = std::weak_ptr(state_), threads, settings] {
    dropshrink::batch::RunBatch(state->jobs, threads,
                                {.convert =
                                     [&](Job& job, int encoderThreads) {
                                       if (job.verdict != Verdict::Pending) return;
                                       dropshrink::batch::Convert(job, settings, encoderThreads);
                                       // Counted only for jobs converted here, keeping done
                                       // comparable with Total.
                                       ++state->done;
                                       if (const auto held = weak.lock()) PostProgress(held);
                                     },
                                 .done = [](const Job&) {},
                                 .tick = [] {},
                                 .stopped = [state] { return state->stopped.load(); }});
    platform::PostTask([weak] {
      if (const auto held = weak.lock()) held->calls.finished();
    });
  });
}

WindowBatch::~WindowBatch() {
  Stop();
  runner_.join();
}

void WindowBatch::Stop() {
  state_->stopped = true;
}

const std::vector<Job>& WindowBatch::Jobs() const {
  return state_->jobs;
}

}  // namespace app
