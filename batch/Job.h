#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/Destination.h"
#include "platform/files/DestinationCheck.h"

namespace dropshrink::batch {

// The result name of a file converted but not kept, or not converted at all.
inline constexpr std::string_view kSkipped = "Skipped";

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
  // The engine's name for the result ("Succeeded", "SourceMissing"), or "Skipped".
  std::string result;
  // Why it failed or was skipped; empty for a converted file.
  std::string reason;
  // What a user is to know of a converted file beyond its result; empty for nothing.
  std::string warning;
  std::optional<std::uint64_t> outputBytes;
};

// A source that is not converted, and why.
inline Job SkippedJob(std::string source, std::string reason) {
  Job job;
  job.source = std::move(source);
  job.verdict = Verdict::Skipped;
  job.result = kSkipped;
  job.reason = std::move(reason);
  return job;
}

}  // namespace dropshrink::batch
