#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/Destination.h"
#include "engine/ConversionResult.h"
#include "platform/files/DestinationCheck.h"

namespace dropshrink::batch {

enum class Verdict { Pending, Converted, Failed, Skipped };

// One source named or dropped, or found in a walked folder, and what became of it.
struct Job {
  std::string source;
  // Empty when the source is skipped for its name.
  std::string destination;
  // Which file `destination` is, for telling jobs that write one file apart from the rest.
  Destination output;
  // Folders to make before writing, outermost first.
  std::vector<std::string> newFolders;
  std::optional<std::uint64_t> sourceBytes;
  // What the output may replace: never a source of the run.
  platform::ReplaceRules replace;
  // A file found at the destination skips the job instead of failing it.
  bool keepExisting = false;

  Verdict verdict = Verdict::Pending;
  // What the engine said of the conversion: its result, why it failed, what of the metadata it
  // left out. A failure of the batch layer's own takes the engine's result for it (kWriteFailed).
  // Put into words only where a report prints it.
  ConversionOutcome outcome;
  // Why the job failed or was skipped where the engine gave no reason, in the batch layer's own
  // words: "already a shrunk copy".
  std::string note;
  std::optional<std::uint64_t> outputBytes;
};

// A source that is not converted, and why.
inline Job SkippedJob(std::string source, std::string note) {
  Job job;
  job.source = std::move(source);
  job.verdict = Verdict::Skipped;
  job.note = std::move(note);
  return job;
}

}  // namespace dropshrink::batch
