#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/Job.h"

namespace app {

// What a finished drop came to, for the window and for standard error.
struct BatchOutcome {
  // Pictures the drop held (items with a picture name).
  std::size_t found = 0;
  // Outputs written and still there: one replaced by a later picture's output does not count.
  std::size_t converted = 0;
  // Every item not converted, with its reason: "SOURCE: REASON".
  std::vector<std::string> notConverted;
  // The same, in the command line's format.
  std::vector<std::string> errorLines;
};

// Where two pictures wrote the same output, the later one in the drop's order is kept and the
// earlier one is not converted.
BatchOutcome SumUp(const std::vector<dropshrink::cli::Job>& jobs);

}  // namespace app
