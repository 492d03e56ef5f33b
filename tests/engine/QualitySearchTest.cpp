// The budget's bisection at its edges: a size equal to the budget fits, the range ends are tried,
// and no quality outside the range is ever encoded.
#include "engine/QualitySearch.h"

#include <gtest/gtest.h>

#include <optional>

namespace dropshrink {
namespace {

// Sizes that grow by 20 bytes a quality step.
std::uint64_t SizeAt(std::int32_t quality) {
  // Sizes rise strictly with quality, so one budget splits the qualities at a single point:
  // quality 75 costs 2500 bytes and quality 10 costs 1200.
  return 1000 + 20 * static_cast<std::uint64_t>(quality);
}

// A quality equal to `failsAt` yields no size, and the tests expect that to end the search with
// the Failure::OutOfMemory the last lambda returns.
QualityChoice Search(std::uint64_t budget, std::int32_t highest,
                     std::optional<std::int32_t> failsAt = std::nullopt) {
  return HighestQualityWithin(
      budget, highest,
      [&](std::int32_t quality) -> std::optional<std::uint64_t> {
        // Every quality the search tries is checked against the range from kLowestBudgetQuality to
        // `highest`, so an out-of-range probe fails whichever case made it.
        EXPECT_GE(quality, kLowestBudgetQuality);
        EXPECT_LE(quality, highest);
        if (quality == failsAt) return std::nullopt;
        return SizeAt(quality);
      },
      [] { return Failure::OutOfMemory; });
}

// A budget of exactly SizeAt(75) = 2500 still chooses 75, while 2499 drops to 74. SizeAt(40) + 19
// = 1819 keeps 40, because 41 costs 1820.
TEST(QualitySearchTest, HighestQualityWithinTheBudget) {
  const struct {
    std::uint64_t budget;
    std::int32_t highest;
    std::int32_t quality;
  } cases[] = {
      {UINT64_MAX, 75, 75}, {SizeAt(75), 75, 75},      {SizeAt(75) - 1, 75, 74},
      {SizeAt(40), 75, 40}, {SizeAt(40) + 19, 75, 40}, {SizeAt(40) - 1, 75, 39},
      {SizeAt(10), 75, 10}, {SizeAt(11) - 1, 100, 10}, {SizeAt(99), 100, 99},
      {SizeAt(10), 10, 10}, {SizeAt(10), 11, 10},      {SizeAt(11), 11, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.budget) + " bytes from quality " + std::to_string(c.highest));
    const QualityChoice choice = Search(c.budget, c.highest);
    EXPECT_EQ(choice.failure, Failure::None);
    EXPECT_EQ(choice.quality, c.quality);
  }
}

// A budget below SizeAt(10) = 1200 fails as OverBudget and reports 1200 as the smallest size. A
// `highest` of 9 is an invalid argument. A failed size at 10 or 42 surfaces as OutOfMemory with
// smallest 0.
TEST(QualitySearchTest, WhatCannotBeChosenSaysWhy) {
  const struct {
    std::uint64_t budget;
    std::int32_t highest;
    std::optional<std::int32_t> failsAt;
    Failure failure;
    std::uint64_t smallest;
  } cases[] = {
      {SizeAt(10) - 1, 75, std::nullopt, Failure::OverBudget, SizeAt(10)},
      {SizeAt(10) - 1, 10, std::nullopt, Failure::OverBudget, SizeAt(10)},
      {1, 100, std::nullopt, Failure::OverBudget, SizeAt(10)},
      {UINT64_MAX, 9, std::nullopt, Failure::InvalidArgument, 0},
      {UINT64_MAX, 75, 75, Failure::OutOfMemory, 0},
      {SizeAt(50), 75, 10, Failure::OutOfMemory, 0},
      {SizeAt(50), 75, 42, Failure::OutOfMemory, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.budget) + " bytes from quality " + std::to_string(c.highest));
    const QualityChoice choice = Search(c.budget, c.highest, c.failsAt);
    EXPECT_EQ(choice.failure, c.failure);
    EXPECT_EQ(choice.smallest, c.smallest);
  }
}

}  // namespace
}  // namespace dropshrink
