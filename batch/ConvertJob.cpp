#include "batch/ConvertJob.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/ConversionCommand.h"
#include "engine/ReaderChain.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileTimes.h"
#include "platform/files/Files.h"
#include "platform/files/FolderCreation.h"

namespace dropshrink::batch {
namespace {

void Record(Job& job, const ConversionOutcome& outcome) {
  // A file that took the name meanwhile, as an earlier job's output of the same name does.
  if (outcome.reason.failure == Failure::DestinationExists) {
    Refuse(job, Failure::DestinationExists);
    return;
  }
  if (outcome.result != kSucceeded) {
    Fail(job, outcome);
    return;
  }
  job.verdict = Verdict::Converted;
  job.outcome = outcome;
}

void ConvertKeepingSmaller(Job& job, const ConversionOptions& options) {
  // A source whose size is unknown keeps its output.
  SizeLimitedOutput output;
  if (job.sourceBytes) output.largestKept = *job.sourceBytes;
  Record(job, ConvertToJpegWithReason(job.source.c_str(), job.destination.c_str(), options,
                                      job.replace, &output));
  if (job.verdict != Verdict::Converted) return;
  job.outputBytes = output.bytes;
  if (!output.kept) {
    job.verdict = Verdict::Skipped;
    job.note = "output larger than its source";
  }
}

// The output takes the source's times, as they were before it was read; a job whose output is
// written but undated fails, saying so.
void KeepDates(Job& job, const std::optional<platform::FileTimes>& times) {
  if (!times) {
    Fail(job, kWriteFailed, "written, but the source's dates could not be read");
    return;
  }
  if (const int error = platform::SetTimes(job.destination.c_str(), *times); error != 0) {
    Fail(job, kWriteFailed,
         "written, but its dates could not be set: " + platform::ErrorText(error));
  }
}

// The folder an output goes in: "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

// Why a folder that is not there cannot be made, or written into: the error number the system
// gives for it.
int MissingFolderError(const std::string& folder) {
  return static_cast<int>(platform::PathExists(folder.c_str())
                              ? std::errc::not_a_directory
                              : std::errc::no_such_file_or_directory);
}

// What making `folders` (outermost first) would fail with, in the real run's words; empty when
// they are there or can be made.
std::string FolderFailure(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (platform::IsFolder(folder.c_str())) continue;
    const std::string above = FolderOf(folder);
    const int error = platform::PathExists(folder.c_str())
                          ? static_cast<int>(std::errc::file_exists)
                          : (platform::IsFolder(above.c_str()) ? 0 : MissingFolderError(above));
    if (error == 0) return {};
    return "cannot make the folder " + folder + ": " + platform::ErrorText(error);
  }
  return {};
}

}  // namespace

void Fail(Job& job, ConversionOutcome outcome) {
  job.verdict = Verdict::Failed;
  job.outcome = std::move(outcome);
}

void Fail(Job& job, ConversionResult result, std::string note) {
  job.verdict = Verdict::Failed;
  job.outcome.result = result;
  job.note = std::move(note);
}

void Refuse(Job& job, Failure refusal) {
  if (refusal == Failure::DestinationExists && job.keepExisting) {
    job.verdict = Verdict::Skipped;
    job.outcome.reason = {refusal, {}, {}};
    return;
  }
  Fail(job, {.result = kWriteFailed, .reason = {refusal, {}, {}}});
}

void Convert(Job& job, const Settings& settings, int threads) {
  if (job.verdict != Verdict::Pending) return;
  for (const std::string& folder : job.newFolders) {
    const platform::FolderMade made = platform::MakeFolder(folder);
    if (!made.exists) {
      Fail(job, kWriteFailed, "cannot make the folder " + folder + ": " + made.error);
      return;
    }
  }
  // Taken before reading, which may move the source's access time.
  const std::optional<platform::FileTimes> times =
      settings.keepDates ? platform::TimesOf(job.source.c_str()) : std::nullopt;
  ConversionOptions conversion = settings.conversion;
  conversion.threads = std::max(1, threads);
  if (settings.skipLarger) {
    ConvertKeepingSmaller(job, conversion);
  } else {
    Record(job, ConvertToJpegWithReason(job.source.c_str(), job.destination.c_str(), conversion,
                                        job.replace));
    if (job.verdict == Verdict::Converted) {
      job.outputBytes = platform::RegularFileSize(job.destination.c_str());
    }
  }
  if (settings.keepDates && job.verdict == Verdict::Converted) KeepDates(job, times);
}

void Foresee(Job& job) {
  if (job.verdict != Verdict::Pending) return;
  if (const std::string failure = FolderFailure(job.newFolders); !failure.empty()) {
    Fail(job, kWriteFailed, failure);
    return;
  }
  if (ConversionOutcome refusal = SourceRefusal(job.source.c_str()); refusal.result != kSucceeded) {
    Fail(job, std::move(refusal));
    return;
  }
  // Without folders to make, the output goes into one that must be there.
  const std::string folder = FolderOf(job.destination);
  if (job.newFolders.empty() && !platform::IsFolder(folder.c_str())) {
    Fail(job, {.result = kWriteFailed,
               .reason = {.failure = Failure::DestinationNotWritable,
                          .place = job.destination,
                          .error = MissingFolderError(folder)}});
  }
}

}  // namespace dropshrink::batch
