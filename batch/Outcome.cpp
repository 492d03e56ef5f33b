#include "batch/Outcome.h"

#include <map>

#include "batch/Report.h"

namespace dropshrink::batch {

std::vector<ReplacedOutput> ReplacedOutputs(const std::vector<Job>& jobs, bool pendingWrite) {
  const auto written = [pendingWrite](const Job& job) {
    return job.verdict == Verdict::Converted || (pendingWrite && job.verdict == Verdict::Pending);
  };
  // The last written job of each output: its output is the one that stays.
  std::map<Destination, std::size_t> kept;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (written(jobs[i])) kept.insert_or_assign(jobs[i].output, i);
  }
  std::vector<ReplacedOutput> replaced;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!written(jobs[i])) continue;
    if (const std::size_t later = kept.at(jobs[i].output); later != i) {
      replaced.push_back({i, later});
    }
  }
  return replaced;
}

BatchOutcome SumUp(const std::vector<Job>& jobs, std::string_view program) {
  std::map<std::size_t, std::size_t> keptInstead;
  for (const ReplacedOutput& output : ReplacedOutputs(jobs, false)) {
    keptInstead.emplace(output.replaced, output.kept);
  }

  BatchOutcome outcome;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job& job = jobs[i];
    if (!job.destination.empty()) ++outcome.found;
    switch (job.verdict) {
      case Verdict::Converted:
        if (const auto later = keptInstead.find(i); later != keptInstead.end()) {
          const Job& kept = jobs[later->second];
          outcome.notConverted.push_back(
              {job.source, "its output was replaced by that of " + kept.source});
          outcome.errorLines.push_back(std::string(program) + ": " +
                                       SharedDestinationWarning(job, kept));
        } else {
          ++outcome.converted;
        }
        break;
      case Verdict::Pending:
        outcome.notConverted.push_back({job.source, "not started, the batch was stopped"});
        break;
      case Verdict::Failed:
      case Verdict::Skipped:
        outcome.notConverted.push_back({job.source, ReasonText(job)});
        outcome.errorLines.push_back(FileLine(job));
        break;
    }
  }
  return outcome;
}

}  // namespace dropshrink::batch
