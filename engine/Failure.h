#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dropshrink {

// Why an operation failed, beside the result code the caller is promised.
enum class Failure : std::uint8_t {
  None,
  // No reader recognised the file.
  NotThisFormat,
  // A file named as a camera RAW that LibRaw does not take for one.
  NotRawFile,
  Truncated,
  Corrupt,
  // Coded picture data the decoder could not follow: the rows would be garbled.
  Damaged,
  // A variant of the format this program does not read.
  Unsupported,
  // More scans, or more passes over the picture, than any real encoder writes.
  TooManyScans,
  TooLarge,
  // Larger than the output format holds; `format` names it, `largestSide` says its limit.
  TooLargeForFormat,
  // The encoder would hold more memory than the whole budget for work on the heap.
  OverMemoryBudget,
  // The source's colour profile is one the output format's encoder cannot take.
  ProfileRefused,
  NoSpaceForStore,
  // The temporary folder has less free space than a store needs, found before it is made.
  TempSpaceShort,
  // No temporary folder, or none that takes a new file.
  NoTempFolder,
  OutOfMemory,
  NotRegularFile,
  SourceMissing,
  // The path is longer than the system takes.
  PathTooLong,
  // The file is there but cannot be opened for reading.
  Unreadable,
  DestinationNotWritable,
  // The destination is one of the run's source pictures.
  ReplacesSource,
  // A file is at the destination, and the output may replace none.
  DestinationExists,
  // The runner has no write permission on the file at the destination.
  DestinationReadOnly,
  DiskFull,
  // The process's file-size limit (ulimit -f) stopped the output's write.
  FileSizeLimit,
  // Even the lowest quality gives an output larger than the byte budget.
  OverBudget,
  // As OverBudget, where the output without the camera data kept would have met the budget.
  OverBudgetWithMetadata,
  InvalidArgument,
};

struct FailureReason {
  Failure failure = Failure::None;
  // The format whose data failed ("PNG"), when a reader failed.
  std::string_view format = {};
  // The folder or file the failure concerns, when there is one.
  std::string place = {};
  // The size a picture declares, when it is too large to convert or to store; 0 when not known.
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  // The bytes a store needed, when there was no room for it; the smallest output, when it is over
  // the budget.
  std::uint64_t bytes = 0;
  // The byte budget the output could not meet.
  std::uint64_t budget = 0;
  // The system's error number behind the failure, when there is one.
  int error = 0;
  // The scans read when a reader gave up on their number.
  std::uint64_t scans = 0;
  // The bytes of camera data in an output over its budget.
  std::uint64_t metadataBytes = 0;
  // The most pixels a side the output format holds.
  std::uint64_t largestSide = 0;
};

// Whether the temporary folder is the cause (no room, no folder), not the source or the output:
// such a reason names the folder.
bool IsTempFolderFailure(Failure failure);

// A few words for a person: "truncated PNG data", "no space for the pixel store in /tmp/".
std::string Describe(const FailureReason& reason);

}  // namespace dropshrink
