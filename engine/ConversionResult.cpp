/*
 * Turns conversion results into fixed names for display, naming temporary-folder failures apart
 * from their result code.
 */
#include "engine/ConversionResult.h"

namespace dropshrink {

const char* ConversionResultName(std::int32_t result) {
  switch (result) {
    case kSucceeded:
      return "Succeeded";
    case kSourceMissing:
      return "SourceMissing";
    case kSourceUnreadable:
      return "SourceUnreadable";
    case kWriteFailed:
      return "WriteFailed";
    case kInvalidArgument:
      return "InvalidArgument";
    default:
      return "Unknown";
  }
}

const char* ResultNameOf(const ConversionOutcome& outcome) {
  // Only failed outcomes are renamed; a succeeded one keeps "Succeeded" whatever its reason holds.
  if (outcome.result != kSucceeded && IsTempFolderFailure(outcome.reason.failure)) {
    return "TempFolderFailed";
  }
  return ConversionResultName(outcome.result);
}

}  // namespace dropshrink
