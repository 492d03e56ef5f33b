#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/Job.h"

namespace app {

// The items of a got-file text: one path alone, or every path followed by "\r\n" (a piece after
// the last separator counts only when it is not empty).
std::vector<std::string> DroppedItems(std::string_view dropped);

// What a drop comes to, in the drop's order, with the command line's naming and checks: one job
// per picture to convert into the folder, and a skipped one, with its reason, for every item
// that will not be. A folder dropped alone gives the files directly in it, in name order, our own
// earlier outputs left out; a folder among several items is not walked.
std::vector<dropshrink::cli::Job> PlanDrop(const std::vector<std::string>& items,
                                           const std::string& outputFolder);

}  // namespace app
