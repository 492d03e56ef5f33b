#pragma once

#include <cstdint>

namespace dropshrink {

// The bounds of DevelopBudgetBytes on any machine.
inline constexpr std::uint64_t kLeastDevelopBudgetBytes = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kMostDevelopBudgetBytes = std::uint64_t{8} << 30;

// The bytes all work running at once in this process may hold on the heap for whole pictures,
// beyond the stores' reach: LibRaw keeps the whole sensor and the whole developed picture, and the
// WebP, AVIF and JPEG XL encoders the whole picture and their own copies of it. Half the
// machine's memory, within the bounds above: an AVIF encode of a 12-megapixel photo alone holds
// about 1.1 GB.
std::uint64_t DevelopBudgetBytes();

// A share of DevelopBudgetBytes held for one develop or encode: taking it waits until the work
// already running leaves room, so jobs on several threads never hold more than the budget
// together. A share larger than the whole budget is never granted.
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
