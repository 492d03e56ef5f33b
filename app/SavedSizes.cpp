#include "app/SavedSizes.h"

#include <array>
#include <set>

#include "batch/Outcome.h"

namespace app {

using dropshrink::batch::Verdict;

SavedSizes SumSaved(const std::vector<dropshrink::batch::Job>& jobs,
                    dropshrink::OutputFormat format) {
  std::set<std::size_t> replaced;
  for (const dropshrink::batch::ReplacedOutput& output :
       dropshrink::batch::ReplacedOutputs(jobs, false)) {
    replaced.insert(output.replaced);
  }
  SavedSizes saved{.format = format};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].verdict != Verdict::Converted || replaced.contains(i)) continue;
    ++saved.pictures;
    saved.before += jobs[i].sourceBytes.value_or(0);
    saved.after += jobs[i].outputBytes.value_or(0);
  }
  return saved;
}

std::string ShortSize(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  constexpr std::array<const char*, 3> kUnits = {"KB", "MB", "GB"};
  // The unit the target size is set in: 200 KB is 204,800 bytes.
  constexpr std::uint64_t kStep = 1024;
  // Tenths of the unit, rounded half up, without overflow for any byte count.
  const auto tenths = [bytes](std::uint64_t unit) {
    return bytes / unit * 10 + (bytes % unit * 10 + unit / 2) / unit;
  };
  std::uint64_t unit = kStep;
  std::size_t index = 0;
  // Four digits before the point at most: a value that rounds to 1000.0 moves up a unit.
  while (tenths(unit) >= 10000 && index + 1 < kUnits.size()) {
    unit *= kStep;
    ++index;
  }
  const std::uint64_t shown = tenths(unit);
  return std::to_string(shown / 10) + "." + std::to_string(shown % 10) + " " + kUnits[index];
}

std::string SavedText(const SavedSizes& saved) {
  const std::string shrunk =
      saved.format == dropshrink::OutputFormat::Jpeg
          ? std::string(" shrunk: ")
          : " shrunk to " + std::string(dropshrink::NamesOf(saved.format).title) + ": ";
  return std::to_string(saved.pictures) + shrunk + ShortSize(saved.before) + " -> " +
         ShortSize(saved.after);
}

}  // namespace app
