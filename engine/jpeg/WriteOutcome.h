#pragma once

#include "engine/Failure.h"
#include "engine/SizeLimitedOutput.h"
#include "platform/files/OutputFile.h"

namespace dropshrink {

// What became of one JPEG output: why a step of its write failed, and whether it got its name.
class WriteOutcome {
 public:
  // A write that has not started yet has failed for its arguments.
  void Begin() { reason_ = {.failure = Failure::InvalidArgument}; }
  // Keeps why a step failed, with errno as the cause unless a store or the temporary folder gave
  // its own; for the step's result.
  Failure Note(FailureReason reason);
  Failure Note(Failure failure) { return Note({.failure = failure}); }
  // After encoding into `output` ended with `failure`: names the output when it is kept (encoded,
  // and no larger than `limit` allows) and tells `limit` whether it was. Destroyed unnamed, an
  // output not kept goes without ever having had a name.
  Failure Commit(platform::OutputFile& output, Failure failure, SizeLimitedOutput* limit);
  const FailureReason& Reason() const { return reason_; }

 private:
  FailureReason reason_;
};

}  // namespace dropshrink
