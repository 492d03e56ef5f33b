#pragma once

#include <cstdint>

#include "engine/Failure.h"
#include "engine/metadata/MetadataLoss.h"

namespace dropshrink {

enum ConversionResult : std::int32_t {
  kSucceeded = 1,
  kSourceMissing = -1,
  kSourceUnreadable = -3,
  kWriteFailed = -4,
  kInvalidArgument = -7,
};

// "Succeeded", "SourceMissing", ...; "Unknown" for any other value.
const char* ConversionResultName(std::int32_t result);

struct ConversionOutcome {
  ConversionResult result = kSucceeded;
  // Failure::None when the result is kSucceeded.
  FailureReason reason;
  // With keepMetadata, what of the source's metadata did not reach a written output.
  MetadataLoss metadataLoss = MetadataLoss::None;
};

// The result's name for a person: ConversionResultName, but where the temporary folder failed,
// "TempFolderFailed". Neither the source nor the destination is at fault there, and what helps is
// room in that folder.
const char* ResultNameOf(const ConversionOutcome& outcome);

}  // namespace dropshrink
