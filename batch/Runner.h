#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "batch/Job.h"

namespace dropshrink::batch {

// For each job, the index of the nearest earlier pending job that writes the same file, however its
// name is spelt; npos when none does.
std::vector<std::size_t> EarlierWithSameDestination(const std::vector<Job>& jobs);

struct BatchCalls {
  // On a worker thread, once per job, with the threads its encoder may use.
  std::function<void(Job&, int threads)> convert;
  // On the calling thread, in the order of the list, as soon as that job and all before it are
  // finished.
  std::function<void(const Job&)> done;
  // On the calling thread, whenever `tickEvery` passes without a job reaching `done`.
  std::function<void()> tick;
  std::chrono::milliseconds tickEvery{100};
  // From any thread: once it holds, no further job is started; those not started stay pending.
  std::function<bool()> stopped;
};

// One thread per processor.
int DefaultThreads();

// Runs `convert` on every job on up to `threads` threads at once. Jobs that write one file
// run one after another in list order, so the later one's output is what remains. When a thread
// cannot be started the batch goes on with those it has, or on the calling thread.
//
// Each job, as it starts, is given an equal share of the `processors` that the jobs running then
// do not hold, shared with the threads about to take the jobs left; at least 1. So the jobs and
// their encoders together use at most the processors (unless there are more jobs at once than
// processors), and a job that starts when the others have finished gets all they left.
void RunBatch(std::vector<Job>& jobs, int threads, const BatchCalls& calls,
              int processors = DefaultThreads());

}  // namespace dropshrink::batch
