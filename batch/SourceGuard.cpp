#include "batch/SourceGuard.h"

#include <memory>
#include <set>

#include "batch/ConvertJob.h"
#include "engine/ConversionPipeline.h"
#include "platform/files/FileFacts.h"

namespace dropshrink::batch {

void GuardSources(std::vector<Job>& jobs, ExistingOutputs existing) {
  auto identities = std::make_shared<std::set<platform::FileIdentity>>();
  for (Job& job : jobs) {
    job.replace.source = platform::IdentityOf(job.source.c_str());
    // A job without an output is no picture of the run: a name that is not a picture's, or one
    // of our own outputs a walk left out, which a new output of its source may replace.
    if (job.replace.source && !job.destination.empty()) identities->insert(*job.replace.source);
  }
  const std::shared_ptr<const std::set<platform::FileIdentity>> sources = std::move(identities);
  for (Job& job : jobs) {
    job.replace.runSources = sources;
    job.replace.replaceExisting = existing == ExistingOutputs::Replace;
    job.keepExisting = existing == ExistingOutputs::Keep;
    // A source that is not there fails for that when it is converted.
    if (job.verdict != Verdict::Pending || !job.replace.source) continue;
    if (const Failure refusal = DestinationRefusal(job.destination.c_str(), job.replace);
        refusal != Failure::None) {
      Refuse(job, refusal);
    }
  }
}

}  // namespace dropshrink::batch
