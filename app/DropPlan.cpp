/*
 * Turns the got-file text of a drop into cli jobs in the drop's order. DroppedItems splits the
 * text at each "\r\n". PlanDrop walks a lone folder, leaving out shrunk copies. For several items,
 * it plans their files together and puts a skipped job in each folder's place.
 */
#include "app/DropPlan.h"

#include "app/FolderWalk.h"
#include "app/OutputPath.h"
#include "cli/Plan.h"
#include "platform/files/Files.h"

namespace app {
namespace {

using dropshrink::cli::Job;
using dropshrink::cli::SkippedJob;

constexpr std::string_view kItemSeparator = "\r\n";

// An empty folder, or one of our outputs only, still says why nothing came of it.
std::vector<std::string> FilesOfLoneFolder(const std::string& folder, const std::string& suffix,
                                           std::vector<Job>& skipped) {
  const FolderTree tree = WalkFolderTree(folder, false);
  // Any unreadable part makes the whole folder one skipped job, with no files planned.
  if (!tree.unreadable.empty()) {
    skipped.push_back(SkippedJob(folder, "cannot read the folder"));
    return {};
  }
  std::vector<std::string> files;
  for (const WalkedFile& file : tree.files) {
    if (!IsShrunkCopy(file.path, suffix)) files.push_back(file.path);
  }
  if (files.empty()) {
    skipped.push_back(SkippedJob(folder, tree.files.empty() ? "no files in the folder"
                                                            : "only shrunk copies in the folder"));
  }
  return files;
}

}  // namespace

std::vector<std::string> DroppedItems(std::string_view dropped) {
  // Text with no separator is one path, even when it is empty.
  if (dropped.find(kItemSeparator) == std::string_view::npos) return {std::string(dropped)};
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t at = dropped.find(kItemSeparator); at != std::string_view::npos;
       at = dropped.find(kItemSeparator, start)) {
    items.emplace_back(dropped.substr(start, at - start));
    start = at + kItemSeparator.size();
  }
  // Example: "a\r\nb\r\n" gives a and b; "a\r\nb" also gives b, from the piece after the last
  // separator.
  if (start < dropped.size()) items.emplace_back(dropped.substr(start));
  return items;
}

std::vector<Job> PlanDrop(const std::vector<std::string>& items, const std::string& outputFolder) {
  dropshrink::cli::Options options;
  options.outputFolder = outputFolder;
  if (items.size() == 1 && platform::IsFolder(items.front().c_str())) {
    std::vector<Job> skipped;
    options.paths = FilesOfLoneFolder(items.front(), options.suffix, skipped);
    // skipped holds a job only when no files are left, so otherwise the plan's jobs stand alone.
    return options.paths.empty() ? skipped : dropshrink::cli::MakePlan(options).jobs;
  }
  std::vector<bool> isFolder;
  for (const std::string& item : items) {
    isFolder.push_back(platform::IsFolder(item.c_str()));
    if (!isFolder.back()) options.paths.push_back(item);
  }
  // Planned together, so that no output may replace any source of the drop. A path that names
  // no folder gives exactly one job.
  std::vector<Job> planned = dropshrink::cli::MakePlan(options).jobs;
  std::vector<Job> jobs;
  auto next = planned.begin();
  // Example: items [a.jpg, dir, b.png] with planned [A, B] give A, the folder's skipped job, then
  // B.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (isFolder[i]) {
      jobs.push_back(SkippedJob(
          items[i], "a folder among several dropped items: drop it alone to convert its pictures"));
    } else if (next != planned.end()) {
      jobs.push_back(std::move(*next++));
    }
  }
  // Only when an item changed from file to folder meanwhile.
  jobs.insert(jobs.end(), std::make_move_iterator(next), std::make_move_iterator(planned.end()));
  return jobs;
}

}  // namespace app
