#pragma once

#include <string>
#include <vector>

#include "batch/Job.h"
#include "batch/OutputName.h"

namespace dropshrink::batch {

// What to convert and where its outputs go, as either front end was asked.
struct PlanRequest {
  std::vector<std::string> paths{};
  // Empty: each output beside its source.
  std::string outputFolder{};
  // Folders walked with their subfolders.
  bool recursive = false;
  std::string suffix{kDefaultSuffix};
  // Gives the outputs' file suffix.
  OutputFormat format = OutputFormat::Jpeg;
  // The paths are the items of one drop: a folder is walked only when it was dropped alone, and
  // what comes of nothing (a folder among several items, one empty or unreadable) is a skipped
  // job that says why.
  bool dropped = false;
  // A file already at an output's name is kept and its picture skipped.
  bool keepExisting = false;
};

struct Plan {
  std::vector<Job> jobs;
  // Folders named or walked that could not be read.
  std::vector<std::string> unreadableFolders;
};

// What the paths come to, in order. A folder is walked like a folder dropped on the window (its
// files that are not pictures ignored); a file named on its own that is no picture is a skipped
// job. A source named again for an output it already writes, however either is spelt, is skipped.
// Looks at the file system and changes nothing.
Plan MakePlan(const PlanRequest& request);

}  // namespace dropshrink::batch
