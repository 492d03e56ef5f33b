/*
 * Keeps the reason each JPEG write step gives, and in Commit checks the size limit before naming
 * the output, so every step's failure passes through Note and the kept reason matches the returned
 * result.
 */
#include "engine/jpeg/WriteOutcome.h"

#include <cerrno>
#include <utility>

#include "engine/OutputFailure.h"

namespace dropshrink {

Failure WriteOutcome::Note(FailureReason reason) {
  if (reason.failure != Failure::None && !IsTempFolderFailure(reason.failure)) reason.error = errno;
  reason_ = std::move(reason);
  return reason_.failure;
}

Failure WriteOutcome::Commit(platform::OutputFile& output, Failure failure,
                             SizeLimitedOutput* limit) {
  bool keep = failure == Failure::None;
  if (keep && limit != nullptr) {
    failure = Note(FailureOf(output.Written(limit->bytes)));
    // An output larger than largestKept stays unnamed even though Written succeeded.
    keep = failure == Failure::None && limit->bytes <= limit->largestKept;
  }
  if (keep) failure = Note(FailureOf(output.Commit()));
  if (limit != nullptr) limit->kept = keep && failure == Failure::None;
  return failure;
}

}  // namespace dropshrink
