/*
 * Turns the paths a front end was given into the ordered job list of a Plan, writing nothing.
 * Dropped items go to PlanDrop. Otherwise each folder is walked and filtered, each picture file
 * becomes a job, and other names become skipped jobs. Existing outputs are guarded only after all
 * jobs exist, and repeated sources are skipped after that, since that step needs the source
 * identities the guard fills in.
 */
#include "batch/Plan.h"

#include <map>

#include "batch/DropPlan.h"
#include "batch/FolderWalk.h"
#include "batch/PictureFormats.h"
#include "batch/RepeatedSources.h"
#include "batch/SourceGuard.h"
#include "platform/files/FileFacts.h"
#include "platform/files/Files.h"
#include "platform/files/TrailingSeparator.h"

namespace dropshrink::batch {
namespace {

constexpr char kSeparator = platform::kPathSeparator;

// The folder part of a path with its separator; empty for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind(kSeparator);
  // For a/b/x.jpg this gives a/b/.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Job PlannedJob(const std::string& source, const std::string& folder, const PlanRequest& request) {
  Job job;
  job.source = source;
  job.destination = MakeOutputPath(folder, source, request.suffix, request.format);
  job.output = DestinationOf(job.destination);
  job.sourceBytes = platform::RegularFileSize(source.c_str());
  return job;
}

// Whether a subfolder of the walk is the output folder or lies in it, remembered per folder.
class OutputFolderTest {
 public:
  OutputFolderTest(std::string top, std::string output)
      : top_(std::move(top)), output_(std::move(output)) {}

  // Checks each folder prefix of the subfolder, shortest first, so a file under out/x/ is caught
  // by out/ itself. Each prefix's SameFile answer is cached, so sibling files cost no further
  // file-system lookups.
  bool Holds(const std::string& subfolder) {
    for (std::size_t slash = subfolder.find(kSeparator); slash != std::string::npos;
         slash = subfolder.find(kSeparator, slash + 1)) {
      const auto [at, added] = known_.try_emplace(subfolder.substr(0, slash + 1), false);
      if (added) at->second = platform::SameFile((top_ + at->first).c_str(), output_.c_str());
      if (at->second) return true;
    }
    return false;
  }

 private:
  std::string top_;
  std::string output_;
  std::map<std::string, bool> known_;
};

void AddFolder(Plan& plan, const std::string& folder, const PlanRequest& request) {
  FolderTree tree = WalkFolderTree(folder, request.recursive);
  plan.unreadableFolders.insert(plan.unreadableFolders.end(), tree.unreadable.begin(),
                                tree.unreadable.end());
  const std::string output = platform::WithTrailingSeparator(request.outputFolder);
  // An output folder inside the tree holds the outputs of an earlier run; walked again, they would
  // be converted into a copy nested one level deeper at every run.
  OutputFolderTest inOutput(platform::WithTrailingSeparator(folder), output);
  for (const WalkedFile& file : tree.files) {
    if (!IsSupportedImage(file.path)) continue;
    if (!output.empty() && inOutput.Holds(file.subfolder)) continue;
    if (IsShrunkCopy(file.path, request.suffix)) {
      plan.jobs.push_back(SkippedJob(file.path, "already a shrunk copy"));
      continue;
    }
    // Without an output folder each output goes beside its source, so no folders need creating.
    if (request.outputFolder.empty()) {
      plan.jobs.push_back(PlannedJob(file.path, FolderOf(file.path), request));
      continue;
    }
    // The tree's subfolder layout is mirrored under the output folder, and newFolders lists each
    // level parent first: subfolder a/b/ gives output+"a", then output+"a/b".
    Job job = PlannedJob(file.path, output + file.subfolder, request);
    for (std::size_t slash = file.subfolder.find(kSeparator); slash != std::string::npos;
         slash = file.subfolder.find(kSeparator, slash + 1)) {
      job.newFolders.push_back(output + file.subfolder.substr(0, slash));
    }
    plan.jobs.push_back(std::move(job));
  }
}

}  // namespace

Plan MakePlan(const PlanRequest& request) {
  if (request.dropped) return PlanDrop(request);
  Plan plan;
  for (const std::string& path : request.paths) {
    if (platform::IsFolder(path.c_str())) {
      AddFolder(plan, path, request);
    } else if (IsSupportedImage(path)) {
      // A file named on its own goes straight into the output folder, without any of its source's
      // folders.
      const std::string folder =
          request.outputFolder.empty() ? FolderOf(path) : request.outputFolder;
      plan.jobs.push_back(PlannedJob(path, folder, request));
    } else {
      // The suffix list is joined with single spaces throughout, the last pair included.
      plan.jobs.push_back(
          SkippedJob(path, "not a picture name: it ends in none of " + SuffixList(" ", " ")));
    }
  }
  // An empty suffix names outputs like the photographs beside them.
  GuardSources(plan.jobs, request.keepExisting     ? ExistingOutputs::Keep
                          : request.suffix.empty() ? ExistingOutputs::Refuse
                                                   : ExistingOutputs::Replace);
  SkipRepeatedSources(plan.jobs);
  return plan;
}

}  // namespace dropshrink::batch
