#pragma once

#include <cstdint>
#include <optional>

#include "engine/ConversionOptions.h"
#include "engine/Failure.h"

namespace dropshrink {

struct QualityChoice {
  // Failure::None when a quality fits.
  Failure failure = Failure::None;
  std::int32_t quality = 0;
  // The output's size at kLowestBudgetQuality, when even that is over the budget.
  std::uint64_t smallest = 0;
};

// The highest quality from `highest` down to kLowestBudgetQuality whose output takes at most
// `budget` bytes, by bisection: the size grows with the quality, so the choice fits and the
// quality above it, when there is one in range, does not. `measure(quality)` gives the output's
// size, or nothing when the picture could not be encoded; `failed()` then says why. Over budget
// even at the lowest quality is Failure::OverBudget, with that smallest size.
template <class Measure, class Failed>
QualityChoice HighestQualityWithin(std::uint64_t budget, std::int32_t highest, Measure measure,
                                   Failed failed) {
  if (highest < kLowestBudgetQuality) return {.failure = Failure::InvalidArgument};
  std::optional<std::uint64_t> bytes = measure(highest);
  if (!bytes) return {.failure = failed()};
  if (*bytes <= budget) return {.quality = highest};
  if (highest == kLowestBudgetQuality) return {.failure = Failure::OverBudget, .smallest = *bytes};
  bytes = measure(kLowestBudgetQuality);
  if (!bytes) return {.failure = failed()};
  if (*bytes > budget) return {.failure = Failure::OverBudget, .smallest = *bytes};
  // `fits` always fits and `over` never does.
  std::int32_t fits = kLowestBudgetQuality;
  std::int32_t over = highest;
  while (over - fits > 1) {
    const std::int32_t middle = fits + (over - fits) / 2;
    bytes = measure(middle);
    if (!bytes) return {.failure = failed()};
    (*bytes <= budget ? fits : over) = middle;
  }
  return {.quality = fits};
}

}  // namespace dropshrink
