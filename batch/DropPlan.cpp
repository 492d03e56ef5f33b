#include "batch/DropPlan.h"

#include "batch/FolderWalk.h"
#include "batch/OutputName.h"
#include "batch/PictureFormats.h"
#include "platform/files/Files.h"
#include "platform/files/SubfolderListing.h"

namespace dropshrink::batch {
namespace {

// The folder's pictures. Its other files are ignored and named nowhere, as a folder given to the
// command line is walked; a folder that gives nothing still says why.
std::vector<std::string> PicturesOfLoneFolder(const std::string& folder, const std::string& suffix,
                                              std::vector<Job>& skipped) {
  const FolderTree tree = WalkFolderTree(folder, false);
  if (!tree.unreadable.empty()) {
    skipped.push_back(SkippedJob(folder, "cannot read the folder"));
    return {};
  }
  std::vector<std::string> pictures;
  bool shrunkCopies = false;
  for (const WalkedFile& file : tree.files) {
    if (!IsSupportedImage(file.path)) continue;
    if (IsShrunkCopy(file.path, suffix)) {
      shrunkCopies = true;
    } else {
      pictures.push_back(file.path);
    }
  }
  if (!pictures.empty()) return pictures;
  const auto subfolders = platform::ListSubfolders(folder);
  const bool hasSubfolders = subfolders && !subfolders->empty();
  if (shrunkCopies) {
    skipped.push_back(SkippedJob(folder, "only shrunk copies in the folder"));
  } else if (!tree.files.empty()) {
    skipped.push_back(SkippedJob(folder, hasSubfolders ? "no pictures in the folder: subfolders "
                                                         "are not searched"
                                                       : "no pictures in the folder"));
  } else if (hasSubfolders) {
    skipped.push_back(
        SkippedJob(folder, "only subfolders in the folder: subfolders are not searched"));
  } else {
    skipped.push_back(SkippedJob(folder, "no files in the folder"));
  }
  return pictures;
}

}  // namespace

Plan PlanDrop(const PlanRequest& request) {
  const std::vector<std::string>& items = request.paths;
  PlanRequest files = request;
  files.dropped = false;
  files.paths.clear();
  if (items.size() == 1 && platform::IsFolder(items.front().c_str())) {
    Plan skipped;
    files.paths = PicturesOfLoneFolder(items.front(), request.suffix, skipped.jobs);
    return files.paths.empty() ? skipped : MakePlan(files);
  }
  std::vector<bool> isFolder;
  for (const std::string& item : items) {
    isFolder.push_back(platform::IsFolder(item.c_str()));
    if (!isFolder.back()) files.paths.push_back(item);
  }
  // Planned together, so that no output may replace any source of the drop. A path that names
  // no folder gives exactly one job.
  Plan planned = MakePlan(files);
  Plan plan;
  auto next = planned.jobs.begin();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (isFolder[i]) {
      plan.jobs.push_back(SkippedJob(
          items[i], "a folder among several dropped items: drop it alone to convert its pictures"));
    } else if (next != planned.jobs.end()) {
      plan.jobs.push_back(std::move(*next++));
    }
  }
  // Only when an item changed from file to folder meanwhile.
  plan.jobs.insert(plan.jobs.end(), std::make_move_iterator(next),
                   std::make_move_iterator(planned.jobs.end()));
  plan.unreadableFolders = std::move(planned.unreadableFolders);
  return plan;
}

}  // namespace dropshrink::batch
