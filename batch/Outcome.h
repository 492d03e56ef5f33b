#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/Job.h"

namespace dropshrink::batch {

// A job whose output a later job of the list replaced, and that later job.
struct ReplacedOutput {
  std::size_t replaced;
  std::size_t kept;
};

// Where several jobs wrote one file, however its name was spelt, the last one's output is what
// remains. Judged after the fact: a job that failed replaced nothing. With `pendingWrite` a
// pending job counts as written, to tell a dry run what would remain.
std::vector<ReplacedOutput> ReplacedOutputs(const std::vector<Job>& jobs, bool pendingWrite);

// An item of a drop that was not converted, and why.
struct NotConvertedItem {
  std::string source;
  std::string reason;
};

// What a finished drop came to, for the window and for standard error.
struct BatchOutcome {
  // Pictures the drop held (items with a picture name).
  std::size_t found = 0;
  // Outputs written and still there: one replaced by a later picture's output does not count.
  std::size_t converted = 0;
  // Every item not converted, in the drop's order.
  std::vector<NotConvertedItem> notConverted;
  // The same, as report lines; warnings begin with `program` and ": ".
  std::vector<std::string> errorLines;
};

// Where two pictures wrote the same output, the later one in the drop's order is kept and the
// earlier one is not converted.
BatchOutcome SumUp(const std::vector<Job>& jobs, std::string_view program);

}  // namespace dropshrink::batch
