/*
 * Maps each platform output result to the engine's Failure kind, so output errors are described
 * the same way as every other failure.
 */
#pragma once

#include "engine/Failure.h"
#include "platform/files/OutputFile.h"

namespace dropshrink {

// Why an output could not be written, in the engine's words.
inline Failure FailureOf(platform::OutputResult result) {
  switch (result) {
    case platform::OutputResult::Ok:
      return Failure::None;
    case platform::OutputResult::DiskFull:
      return Failure::DiskFull;
    case platform::OutputResult::SizeLimit:
      return Failure::FileSizeLimit;
    case platform::OutputResult::ReplacesSource:
      return Failure::ReplacesSource;
    case platform::OutputResult::Exists:
      return Failure::DestinationExists;
    case platform::OutputResult::ReadOnly:
      return Failure::DestinationReadOnly;
    case platform::OutputResult::NotWritable:
      // NotWritable, and any value outside the listed results, both end up as
      // DestinationNotWritable.
      break;
  }
  return Failure::DestinationNotWritable;
}

}  // namespace dropshrink
