#include "batch/Runner.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace dropshrink::batch {

std::vector<std::size_t> EarlierWithSameDestination(const std::vector<Job>& jobs) {
  std::vector<std::size_t> earlier(jobs.size(), std::string::npos);
  std::map<Destination, std::size_t> last;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].verdict != Verdict::Pending) continue;
    const auto [at, added] = last.try_emplace(jobs[i].output, i);
    if (!added) {
      earlier[i] = at->second;
      at->second = i;
    }
  }
  return earlier;
}

int DefaultThreads() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void RunBatch(std::vector<Job>& jobs, int threads, const BatchCalls& calls, int processors) {
  const std::vector<std::size_t> earlier = EarlierWithSameDestination(jobs);
  const auto most = static_cast<std::size_t>(std::max(1, threads));
  const std::size_t workerCount = std::min(most, jobs.size());
  std::size_t next = 0;
  std::vector<char> finished(jobs.size(), 0);
  // The jobs converting now and the encoder threads they were given.
  std::size_t running = 0;
  int held = 0;
  std::mutex mutex;
  std::condition_variable changed;

  // Under the lock: the share of the free processors for a job starting now. The threads not
  // running a job (this one's among them) each take one of the jobs not yet taken, soon.
  const auto share = [&] {
    const std::size_t starting = 1 + std::min(workerCount - running - 1, jobs.size() - next);
    const int free = std::max(0, processors - held);
    return std::max(1, free / static_cast<int>(starting));
  };

  const auto work = [&] {
    std::unique_lock lock(mutex);
    while (next < jobs.size()) {
      const std::size_t i = next++;
      // Jobs are taken in list order, so the earlier one is already running on another thread
      // and never waits for this one.
      if (earlier[i] != std::string::npos) {
        changed.wait(lock, [&] { return finished[earlier[i]] != 0; });
      }
      const int given = share();
      ++running;
      held += given;
      lock.unlock();
      if (!calls.stopped || !calls.stopped()) calls.convert(jobs[i], given);
      lock.lock();
      --running;
      held -= given;
      finished[i] = 1;
      changed.notify_all();
    }
  };

  std::vector<std::jthread> workers;
  for (std::size_t t = 0; t < workerCount; ++t) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      // Out of threads: the ones started so far carry the batch.
      break;
    }
  }
  if (workers.empty()) work();

  for (std::size_t i = 0; i < jobs.size(); ++i) {
    std::unique_lock lock(mutex);
    while (!changed.wait_for(lock, calls.tickEvery, [&] { return finished[i] != 0; })) {
      lock.unlock();
      calls.tick();
      lock.lock();
    }
    lock.unlock();
    calls.done(jobs[i]);
  }
}

}  // namespace dropshrink::batch
