/*
 * Turns a FailureReason into a few words for a person. Describe picks the wording by the failure
 * kind and fills it in from the reason's fields through small helpers. Each helper returns empty
 * text when its field is unset, so a missing detail drops out of the sentence instead of leaving a
 * gap. A size-limit error on the temporary folder is checked before the switch, because it
 * replaces that kind's usual wording.
 */
#include "engine/Failure.h"

#include <system_error>

#include "engine/ConversionOptions.h"
#include "platform/files/Files.h"

namespace dropshrink {
namespace {

std::string Format(const FailureReason& reason) {
  // An empty format falls back to a generic word, so a Truncated reason without one reads
  // "truncated picture data".
  return reason.format.empty() ? std::string("picture") : std::string(reason.format);
}

std::string Place(const FailureReason& reason, std::string_view preposition) {
  // The result starts with a space so callers can append it straight after a phrase, as in " in
  // /tmp/".
  if (reason.place.empty()) return {};
  return std::string(" ").append(preposition).append(" ").append(reason.place);
}

// "4096 x 2048", or nothing when the size is not known.
std::string SizeOf(const FailureReason& reason) {
  // Both sides must be known: a zero in either one drops the whole size.
  if (reason.width == 0 || reason.height == 0) return {};
  return std::to_string(reason.width) + " x " + std::to_string(reason.height);
}

// "6.8 GB", or in megabytes below one gigabyte, rounded up.
std::string Amount(std::uint64_t bytes) {
  constexpr std::uint64_t kMega = 1000 * 1000;
  constexpr std::uint64_t kGiga = 1000 * kMega;
  // Decimal units, always rounded up: 1,500,000 bytes gives (1,500,000 + 999,999) / 1,000,000 = 2
  // MB, and 0 bytes gives "0 MB".
  if (bytes < kGiga) return std::to_string((bytes + kMega - 1) / kMega) + " MB";
  // Counts whole tenths of a gigabyte, rounded up: 6,750,000,000 bytes gives 68 tenths, printed as
  // "6.8 GB".
  const std::uint64_t tenths = (bytes + kGiga / 10 - 1) / (kGiga / 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

// What makes a picture small enough for a format.
constexpr char kFitHint[] = "; --fit makes it smaller";

// The system's words for the cause, when it gave one.
std::string Cause(const FailureReason& reason) {
  // An error number of 0 means the system gave no cause, so nothing is added.
  return reason.error == 0 ? std::string() : ": " + platform::ErrorText(reason.error);
}

bool SizeLimitReached(const FailureReason& reason) {
  // Compares the stored error number with the value std::errc::file_too_large stands for.
  return reason.error == static_cast<int>(std::errc::file_too_large);
}

// What the user can do about a temporary folder that failed.
std::string TempFolderRemedy(const FailureReason& reason) {
  // Only NoTempFolder is told to move TMPDIR alone; the other two folder failures are short of
  // room, so freeing space is offered first.
  return reason.failure == Failure::NoTempFolder
             ? "; set TMPDIR to a folder that takes new files"
             : "; free space there or set TMPDIR to a folder with room";
}

}  // namespace

bool IsTempFolderFailure(Failure failure) {
  // Exactly the three kinds whose reason carries the temporary folder's place, bytes and error.
  return failure == Failure::NoSpaceForStore || failure == Failure::NoTempFolder ||
         failure == Failure::TempSpaceShort;
}

std::string Describe(const FailureReason& reason) {
  // The limit is the process's own, not the folder's: freeing space would not help.
  if (IsTempFolderFailure(reason.failure) && SizeLimitReached(reason)) {
    return "file size limit reached for the pixel store" + Place(reason, "in");
  }
  switch (reason.failure) {
    case Failure::None:
      return "no failure";
    case Failure::NotThisFormat:
      return "not a picture of a format this program reads";
    case Failure::NotRawFile:
      return "not a RAW file LibRaw reads";
    case Failure::Truncated:
      return "truncated " + Format(reason) + " data";
    case Failure::Corrupt:
      return "corrupt " + Format(reason) + " data";
    case Failure::Damaged:
      return "damaged " + Format(reason) + " data";
    case Failure::Unsupported:
      return "unsupported " + Format(reason) + " variant";
    case Failure::TooManyScans:
      return "too many scans (at least " + std::to_string(reason.scans) + ")";
    case Failure::TooLarge:
      if (SizeOf(reason).empty()) return "picture too large";
      return "picture too large (" + SizeOf(reason) + ")";
    case Failure::TooLargeForFormat:
      // Without a known size, the sentence names "picture" in place of the dimensions.
      return (SizeOf(reason).empty() ? std::string("picture") : SizeOf(reason)) +
             " too large for " + Format(reason) + " (at most " +
             std::to_string(reason.largestSide) + " pixels a side)" + kFitHint;
    case Failure::OverMemoryBudget:
      return (SizeOf(reason).empty() ? std::string("picture") : SizeOf(reason)) +
             " too large to encode as " + Format(reason) + " (needs " + Amount(reason.bytes) +
             " of memory, at most " + Amount(reason.budget) + ")" + kFitHint;
    case Failure::ProfileRefused:
      return "colour profile " + Format(reason) + " cannot carry";
    case Failure::NoSpaceForStore:
      return "no space for the pixel store" + Place(reason, "in") + Cause(reason) +
             TempFolderRemedy(reason);
    case Failure::TempSpaceShort:
      return "not enough temporary space for " +
             (SizeOf(reason).empty() ? std::string("the picture") : SizeOf(reason)) + " (" +
             Amount(reason.bytes) + ")" + Place(reason, "in") + TempFolderRemedy(reason);
    case Failure::NoTempFolder:
      return "no usable temporary folder" + Place(reason, "at") + Cause(reason) +
             TempFolderRemedy(reason);
    case Failure::OutOfMemory:
      return "out of memory";
    case Failure::NotRegularFile:
      return "not a regular file";
    case Failure::SourceMissing:
      return "no such file";
    case Failure::PathTooLong:
      return "path longer than the system allows";
    case Failure::Unreadable:
      return "cannot be opened for reading";
    case Failure::DestinationNotWritable:
      return "cannot write" + Place(reason, "to") + Cause(reason);
    case Failure::ReplacesSource:
      return "would replace a source picture";
    case Failure::DestinationExists:
      return "destination exists";
    case Failure::DestinationReadOnly:
      return "destination is read-only";
    case Failure::DiskFull:
      return "disk full while writing" + Place(reason, "to");
    case Failure::FileSizeLimit:
      return "file size limit reached" + Place(reason, "while writing");
    case Failure::OverBudget:
      // Budgets and sizes are printed as exact byte counts, not through Amount.
      return "cannot reach " + std::to_string(reason.budget) +
             " bytes (smallest: " + std::to_string(reason.bytes) + " at quality " +
             std::to_string(kLowestBudgetQuality) + ")";
    case Failure::OverBudgetWithMetadata:
      return "cannot reach " + std::to_string(reason.budget) +
             " bytes with the camera data kept (smallest: " + std::to_string(reason.bytes) +
             " at quality " + std::to_string(kLowestBudgetQuality) + ", " +
             std::to_string(reason.metadataBytes) + " of them camera data)";
    case Failure::InvalidArgument:
      return "invalid arguments";
  }
  // Every enumerator returns inside the switch, so this line is reached only for a number outside
  // the enum.
  return "unknown failure";
}

}  // namespace dropshrink
