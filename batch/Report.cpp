/*
 * Turns planned or finished jobs into the text a run prints: one line per file, metadata and
 * shared-destination warnings, and totals with a summary line. ResultName and ReasonText feed
 * FileLine. CountTotals relies on ReplacedOutputs to tell which converted outputs a later job
 * overwrote, and SummaryLine formats its result.
 */
#include "batch/Report.h"

#include <set>

#include "batch/Outcome.h"
#include "batch/Quote.h"

namespace dropshrink::batch {
namespace {

std::string MetadataWarning(MetadataLoss loss) {
  switch (loss) {
    case MetadataLoss::None:
      return {};
    case MetadataLoss::Unreadable:
      return "its metadata could not be read and was left out";
    case MetadataLoss::Damaged:
      return "its metadata is damaged; only what could be read was kept";
    case MetadataLoss::TooLarge:
      return "its EXIF or XMP is too large for a JPEG file and was left out";
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

}  // namespace

std::string ResultName(const Job& job) {
  if (job.verdict == Verdict::Skipped) return "Skipped";
  return ResultNameOf(job.outcome);
}

std::string ReasonText(const Job& job) {
  // An engine failure's description wins over the job's own note.
  if (job.outcome.reason.failure != Failure::None) return Describe(job.outcome.reason);
  return job.note;
}

std::string FileLine(const Job& job) {
  std::string line = Quote(job.source);
  if (!job.destination.empty()) line += " -> " + Quote(job.destination);
  // A pending job has no result yet, so its line stops after the size, as in "a.jpg -> b.jpg, 200
  // bytes".
  if (job.verdict == Verdict::Pending) {
    if (job.sourceBytes) line += ", " + std::to_string(*job.sourceBytes) + " bytes";
    return line;
  }
  line += ": " + ResultName(job);
  if (const std::string reason = ReasonText(job); !reason.empty()) {
    // The reason is quoted as well, since it may carry a source's name, as the repeated-source
    // note does.
    line += " (" + Quote(reason) + ")";
  }
  if (job.sourceBytes && job.outputBytes) {
    line += ", " + std::to_string(*job.sourceBytes) + " -> " + std::to_string(*job.outputBytes) +
            " bytes";
  } else if (job.sourceBytes) {
    line += ", " + std::to_string(*job.sourceBytes) + " bytes";
  }
  return line;
}

Totals CountTotals(const std::vector<Job>& jobs) {
  std::set<std::size_t> replaced;
  // These are the indices of converted jobs whose output a later job overwrote. They count as
  // replaced and add no bytes, so before and after cover only outputs still on disk.
  for (const ReplacedOutput& output : ReplacedOutputs(jobs, false)) {
    replaced.insert(output.replaced);
  }
  Totals totals;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job& job = jobs[i];
    switch (job.verdict) {
      case Verdict::Pending:
        ++totals.pending;
        // In a dry run, pending jobs give the bytes that would be read.
        totals.bytesBefore += job.sourceBytes.value_or(0);
        break;
      case Verdict::Converted:
        if (replaced.contains(i)) {
          ++totals.replaced;
          break;
        }
        ++totals.converted;
        totals.bytesBefore += job.sourceBytes.value_or(0);
        totals.bytesAfter += job.outputBytes.value_or(0);
        break;
      case Verdict::Failed:
        ++totals.failed;
        break;
      case Verdict::Skipped:
        ++totals.skipped;
        break;
    }
  }
  return totals;
}

std::string SummaryLine(const Totals& totals, bool dryRun) {
  const std::string others =
      std::to_string(totals.failed) + " failed, " + std::to_string(totals.skipped) + " skipped";
  if (dryRun) {
    return std::to_string(totals.pending) + " to convert (" + std::to_string(totals.bytesBefore) +
           " bytes), " + others + "; nothing written";
  }
  std::string converted = std::to_string(totals.converted) + " converted, ";
  // The replaced count appears only when it is nonzero.
  if (totals.replaced > 0) converted += std::to_string(totals.replaced) + " replaced, ";
  return converted + others + "; " + std::to_string(totals.bytesBefore) + " bytes before, " +
         std::to_string(totals.bytesAfter) + " bytes after";
}

std::string FileWarning(const Job& job) {
  // An output not kept has no metadata to miss.
  if (job.verdict == Verdict::Skipped) return {};
  const std::string warning = MetadataWarning(job.outcome.metadataLoss);
  if (warning.empty()) return {};
  // Skipped jobs and jobs with no metadata loss both give empty text, so callers print only
  // non-empty results.
  return "warning: " + Quote(job.source) + ": " + warning;
}

std::string SharedDestinationWarning(const Job& earlier, const Job& later) {
  return "warning: " + Quote(earlier.source) + " and " + Quote(later.source) + " both write " +
         Quote(later.destination) + "; the output of " + Quote(later.source) + " is kept";
}

}  // namespace dropshrink::batch
