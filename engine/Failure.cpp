#include "engine/Failure.h"

#include "engine/ConversionOptions.h"
#include "platform/files/Files.h"

namespace dropshrink {
namespace {

std::string Format(const FailureReason& reason) {
  return reason.format.empty() ? std::string("picture") : std::string(reason.format);
}

std::string Place(const FailureReason& reason, std::string_view preposition) {
  if (reason.place.empty()) return {};
  return std::string(" ").append(preposition).append(" ").append(reason.place);
}

// "4096 x 2048", or nothing when the size is not known.
std::string SizeOf(const FailureReason& reason) {
  if (reason.width == 0 || reason.height == 0) return {};
  return std::to_string(reason.width) + " x " + std::to_string(reason.height);
}

// "6.8 GB", or in megabytes below one gigabyte, rounded up.
std::string Amount(std::uint64_t bytes) {
  constexpr std::uint64_t kMega = 1000 * 1000;
  constexpr std::uint64_t kGiga = 1000 * kMega;
  if (bytes < kGiga) return std::to_string((bytes + kMega - 1) / kMega) + " MB";
  const std::uint64_t tenths = (bytes + kGiga / 10 - 1) / (kGiga / 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

// The system's words for the cause, when it gave one.
std::string Cause(const FailureReason& reason) {
  return reason.error == 0 ? std::string() : ": " + platform::ErrorText(reason.error);
}

}  // namespace

bool IsTempFolderFailure(Failure failure) {
  return failure == Failure::NoSpaceForStore || failure == Failure::NoTempFolder ||
         failure == Failure::TempSpaceShort;
}

std::string Describe(const FailureReason& reason) {
  switch (reason.failure) {
    case Failure::None:
      return "no failure";
    case Failure::NotThisFormat:
      return "not a picture of a format this program reads";
    case Failure::Truncated:
      return "truncated " + Format(reason) + " data";
    case Failure::Corrupt:
      return "corrupt " + Format(reason) + " data";
    case Failure::Damaged:
      return "damaged " + Format(reason) + " data";
    case Failure::Unsupported:
      return "unsupported " + Format(reason) + " variant";
    case Failure::TooLarge:
      if (SizeOf(reason).empty()) return "picture too large";
      return "picture too large (" + SizeOf(reason) + ")";
    case Failure::NoSpaceForStore:
      return "no space for the pixel store" + Place(reason, "in") + Cause(reason);
    case Failure::TempSpaceShort:
      return "not enough temporary space for " +
             (SizeOf(reason).empty() ? std::string("the picture") : SizeOf(reason)) + " (" +
             Amount(reason.bytes) + ")" + Place(reason, "in");
    case Failure::NoTempFolder:
      return "no usable temporary folder" + Place(reason, "at") + Cause(reason);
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
    case Failure::OverBudget:
      return "cannot reach " + std::to_string(reason.budget) +
             " bytes (smallest: " + std::to_string(reason.bytes) + " at quality " +
             std::to_string(kLowestBudgetQuality) + ")";
    case Failure::InvalidArgument:
      return "invalid arguments";
  }
  return "unknown failure";
}

}  // namespace dropshrink
