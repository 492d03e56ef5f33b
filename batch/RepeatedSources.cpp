/*
 * Marks as skipped each later pending job that has both the source identity and the output of an
 * earlier one. The first job seen for each pair is kept, and the later job's note names that job's
 * source.
 */
#include "batch/RepeatedSources.h"

#include <map>
#include <utility>

namespace dropshrink::batch {

void SkipRepeatedSources(std::vector<Job>& jobs) {
  std::map<std::pair<platform::FileIdentity, Destination>, const Job*> first;
  for (Job& job : jobs) {
    if (job.verdict != Verdict::Pending || !job.replace.source) continue;
    const auto [at, added] = first.try_emplace({*job.replace.source, job.output}, &job);
    if (added) continue;
    job.verdict = Verdict::Skipped;
    job.note = "the same file as " + at->second->source + ", named before";
  }
}

}  // namespace dropshrink::batch
