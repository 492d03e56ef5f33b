#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/Job.h"

namespace dropshrink::batch {

// The result's name: the engine's ("Succeeded", "SourceMissing", "TempFolderFailed"), or
// "Skipped".
std::string ResultName(const Job& job);
// Why the job failed or was skipped, in a few words; empty for one converted or pending.
std::string ReasonText(const Job& job);

// One line per file, names quoted where they need it:
//   SOURCE -> DESTINATION: Succeeded, 48213 -> 20117 bytes
//   SOURCE -> DESTINATION: SourceUnreadable (truncated JPEG data), 200 bytes
//   SOURCE -> DESTINATION: Skipped (output larger than its source), 9120 -> 11344 bytes
//   SOURCE: Skipped (not a picture name ...)
// A job still pending (a dry run) shows where it would be written and the source's size.
std::string FileLine(const Job& job);

struct Totals {
  std::size_t converted = 0;
  // Converted, but a later job of the run wrote the same file: its output is not on disk.
  std::size_t replaced = 0;
  std::size_t failed = 0;
  std::size_t skipped = 0;
  std::size_t pending = 0;
  // Of the converted files whose outputs remain, so the two compare and "after" is what the disk
  // holds; of the pending ones in a dry run.
  std::uint64_t bytesBefore = 0;
  std::uint64_t bytesAfter = 0;
};

// The totals of a run's jobs, once they have run.
Totals CountTotals(const std::vector<Job>& jobs);

// "3 converted, 1 failed, 2 skipped; 1234567 bytes before, 345678 bytes after", with
// ", 1 replaced" after the converted ones when a later output replaced some; or for a dry run
// "3 to convert (1234567 bytes), 1 failed, 2 skipped; nothing written".
std::string SummaryLine(const Totals& totals, bool dryRun);

// "warning: SOURCE: WARNING" for a written output that lacks some of its source's metadata; empty
// for any other job.
std::string FileWarning(const Job& job);

// The warning for two sources with one destination, the later of which is kept.
std::string SharedDestinationWarning(const Job& earlier, const Job& later);

}  // namespace dropshrink::batch
