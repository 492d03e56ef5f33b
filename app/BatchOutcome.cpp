/*
 * Tallies a finished batch's jobs into the window's outcome. A first pass finds the last converted
 * job for each destination. A second pass counts found and converted items and gives each
 * unconverted one a window line and a command-line line.
 */
#include "app/BatchOutcome.h"

#include <map>
#include <string_view>

#include "cli/Report.h"

namespace app {

using dropshrink::cli::Job;
using dropshrink::cli::Verdict;

BatchOutcome SumUp(const std::vector<Job>& jobs) {
  // The last converted job of each destination: its output is the one that stays.
  std::map<std::string_view, const Job*> kept;
  for (const Job& job : jobs) {
    if (job.verdict == Verdict::Converted) kept.insert_or_assign(job.destination, &job);
  }

  BatchOutcome outcome;
  for (const Job& job : jobs) {
    if (!job.destination.empty()) ++outcome.found;
    switch (job.verdict) {
      case Verdict::Converted:
        // at cannot throw here: the first pass put every converted job's destination into kept.
        // Example: A then B both converted to x.jpg; kept[x.jpg] is B, so A is listed as replaced
        // and only B counts.
        if (const Job* later = kept.at(job.destination); later != &job) {
          outcome.notConverted.push_back(job.source + ": its output was replaced by that of " +
                                         later->source);
          outcome.errorLines.push_back("dropshrink: " +
                                       dropshrink::cli::SharedDestinationWarning(job, *later));
        } else {
          ++outcome.converted;
        }
        break;
      case Verdict::Pending:
        outcome.notConverted.push_back(job.source + ": not started, the batch was stopped");
        break;
      case Verdict::Failed:
      case Verdict::Skipped:
        outcome.notConverted.push_back(job.source + ": " + job.reason);
        outcome.errorLines.push_back(dropshrink::cli::FileLine(job));
        break;
    }
  }
  return outcome;
}

}  // namespace app
