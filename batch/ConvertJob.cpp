#include "batch/ConvertJob.h"

#include <optional>

#include "engine/ConversionCommand.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileTimes.h"
#include "platform/files/Files.h"
#include "platform/files/FolderCreation.h"

namespace dropshrink::batch {
namespace {

std::string MetadataWarning(MetadataLoss loss) {
  switch (loss) {
    case MetadataLoss::None:
      return {};
    case MetadataLoss::Unreadable:
      return "its metadata could not be read and was left out";
    case MetadataLoss::Damaged:
      return "its metadata is damaged; only what could be read was kept";
    case MetadataLoss::TooLarge:
      return "its EXIF or XMP is too large for a JPEG file and was left out";
  }
  return {};
}

void Record(Job& job, const ConversionOutcome& outcome) {
  // A file that took the name meanwhile, as an earlier job's output of the same name does.
  if (outcome.reason.failure == Failure::DestinationExists) {
    Refuse(job, Failure::DestinationExists);
    return;
  }
  if (outcome.result != kSucceeded) {
    Fail(job, outcome.result, Describe(outcome.reason));
    return;
  }
  job.verdict = Verdict::Converted;
  job.result = ConversionResultName(kSucceeded);
  job.warning = MetadataWarning(outcome.metadataLoss);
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
    job.result = kSkipped;
    job.reason = "output larger than its source";
    job.warning.clear();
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

}  // namespace

void Fail(Job& job, ConversionResult result, std::string reason) {
  job.verdict = Verdict::Failed;
  job.result = ConversionResultName(result);
  job.reason = std::move(reason);
}

void Refuse(Job& job, Failure refusal) {
  const std::string reason = Describe({refusal, {}, {}});
  if (refusal == Failure::DestinationExists && job.keepExisting) {
    job.verdict = Verdict::Skipped;
    job.result = kSkipped;
    job.reason = reason;
    return;
  }
  Fail(job, kWriteFailed, reason);
}

void Convert(Job& job, const ConversionOptions& options, bool skipLarger, bool keepDates) {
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
      keepDates ? platform::TimesOf(job.source.c_str()) : std::nullopt;
  if (skipLarger) {
    ConvertKeepingSmaller(job, options);
  } else {
    Record(job, ConvertToJpegWithReason(job.source.c_str(), job.destination.c_str(), options,
                                        job.replace));
    if (job.verdict == Verdict::Converted) {
      job.outputBytes = platform::RegularFileSize(job.destination.c_str());
    }
  }
  if (keepDates && job.verdict == Verdict::Converted) KeepDates(job, times);
}

void Foresee(Job& job) {
  if (job.verdict == Verdict::Pending && !platform::PathExists(job.source.c_str())) {
    Fail(job, kSourceMissing, Describe({Failure::SourceMissing, {}, {}}));
  }
}

}  // namespace dropshrink::batch
