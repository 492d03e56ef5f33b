/*
 * Keeps one process-wide count of bytes held against a fixed budget. DevelopShare::Take waits on a
 * condition variable until its request fits beside what other shares hold. Release gives the bytes
 * back and wakes every waiter to recheck.
 */
#include "engine/readers/DevelopBudget.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "platform/files/PhysicalMemory.h"

namespace dropshrink {
namespace {

struct Budget {
  std::mutex mutex;
  std::condition_variable released;
  std::uint64_t held = 0;
};

Budget& TheBudget() {
  static Budget budget;
  return budget;
}

}  // namespace

std::uint64_t DevelopBudgetBytes() {
  static const std::uint64_t budget = std::clamp(platform::PhysicalMemoryBytes() / 2,
                                                 kLeastDevelopBudgetBytes, kMostDevelopBudgetBytes);
  return budget;
}

bool DevelopShare::Take(std::uint64_t bytes) {
  // Any share held before is returned first, so taking again replaces it rather than adding to it.
  Release();
  const std::uint64_t whole = DevelopBudgetBytes();
  if (bytes > whole) return false;
  Budget& budget = TheBudget();
  std::unique_lock lock(budget.mutex);
  budget.released.wait(lock, [&] { return budget.held + bytes <= whole; });
  budget.held += bytes;
  bytes_ = bytes;
  return true;
}

void DevelopShare::Release() {
  if (bytes_ == 0) return;
  Budget& budget = TheBudget();
  {
    const std::lock_guard lock(budget.mutex);
    budget.held -= bytes_;
  }
  bytes_ = 0;
  // This runs after the lock is dropped, and wakes all waiters because the freed bytes may fit
  // several requests.
  budget.released.notify_all();
}

}  // namespace dropshrink
