#pragma once

#include <cstdint>

namespace dropshrink {

// The bytes all RAW develops running at once in this process may hold: LibRaw keeps the whole
// sensor and the whole developed picture in memory of its own, beyond the store's reach.
inline constexpr std::uint64_t kDevelopBudgetBytes = std::uint64_t{1} << 30;

// A share of kDevelopBudgetBytes held for one develop: taking it waits until the develops already
// running leave room, so jobs on several threads never hold more than the budget together. A
// share larger than the whole budget is never granted.
class DevelopShare {
 public:
  DevelopShare() = default;
  DevelopShare(const DevelopShare&) = delete;
  DevelopShare& operator=(const DevelopShare&) = delete;
  ~DevelopShare() { Release(); }

  // False, at once, for more than the whole budget.
  bool Take(std::uint64_t bytes);
  void Release();

 private:
  std::uint64_t bytes_ = 0;
};

}  // namespace dropshrink
