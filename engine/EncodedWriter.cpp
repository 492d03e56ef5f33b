/*
 * Lets a PictureEncoder serve as a codec for the pipeline. Encode checks the settings, the
 * format's largest side and a share of the memory budget, takes upright samples and has the
 * encoder fill a byte vector. Write opens the output, encodes, writes the vector and commits
 * through write_. EncodedBytes encodes only to measure the size. Every failure is noted in write_,
 * which LastFailure and LastWriteReason read back.
 */
#include "engine/EncodedWriter.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "engine/OrientedRows.h"
#include "engine/OutputFailure.h"
#include "engine/readers/DevelopBudget.h"
#include "platform/files/OutputFile.h"

namespace dropshrink {
namespace {

bool Valid(const RasterImage& image, const JpegSettings& settings) {
  // A quality outside the JPEG range, or a picture with no pixels, is refused before anything is
  // reserved.
  return settings.quality >= kLowestQuality && settings.quality <= kHighestQuality &&
         image.Width() >= 1 && image.Height() >= 1;
}

}  // namespace

FailureReason EncodedWriter::Encode(const RasterImage& image, RasterImage* spent,
                                    const JpegSettings& settings, const PictureFacts& facts,
                                    ProgressCallback progress, std::vector<std::uint8_t>& file) {
  if (!Valid(image, settings)) return {.failure = Failure::InvalidArgument};
  // Limits apply to the upright size: a 3000 by 5000 picture with a side-swapping orientation is
  // checked as 5000 wide by 3000 high.
  const bool turned = SwapsSides(facts.orientation);
  const std::int64_t width = turned ? image.Height() : image.Width();
  const std::int64_t height = turned ? image.Width() : image.Height();
  const auto side = [](std::int64_t pixels) { return static_cast<std::uint64_t>(pixels); };
  const std::int64_t largest = encoder_.LargestSide();
  // Refused before any memory is taken, so an oversize picture never draws on the budget.
  if (width > largest || height > largest) {
    return {.failure = Failure::TooLargeForFormat,
            .format = encoder_.Name(),
            .width = side(width),
            .height = side(height),
            .largestSide = side(largest)};
  }
  // Held until the file is made: the samples and the encoder's own copies live on the heap.
  DevelopShare share;
  const std::uint64_t peak = encoder_.PeakBytes(width, height);
  // On refusal the reason carries both the estimated peak and the budget, so the caller can tell
  // by how much it was over.
  if (!share.Take(peak)) {
    return {.failure = Failure::OverMemoryBudget,
            .format = encoder_.Name(),
            .width = side(width),
            .height = side(height),
            .bytes = peak,
            .budget = DevelopBudgetBytes()};
  }
  UprightSamples samples;
  const FailureReason reason =
      UprightSamplesOf(image, facts.orientation, settings.grey, encoder_.GreyForm(), samples);
  if (reason.failure != Failure::None) return reason;
  // The source rows are freed once the samples hold their upright copy, so both are not held while
  // the encoder runs. EncodedBytes passes null and keeps the picture for further quality trials.
  if (spent != nullptr) spent->Release();
  ReportProgress(progress, progress_phase::kWriting, 0, samples.height);
  return encoder_.Encode(samples, settings, facts, file);
}

int EncodedWriter::Write(const char* path, RasterImage&& image, const JpegSettings& settings,
                         const PictureFacts& facts, ProgressCallback progress,
                         const platform::ReplaceRules& replace, SizeLimitedOutput* limit) {
  // Starts this write's record in write_ before any failure is noted.
  write_.Begin();
  platform::OutputFile output;
  Failure failure = path == nullptr ? Failure::InvalidArgument
                                    : write_.Note(FailureOf(output.Open(path, replace)));
  // Read before the image is released, for the final progress report.
  const int height = image.Height();
  if (failure == Failure::None) {
    std::vector<std::uint8_t> file;
    failure = write_.Note(Encode(image, &image, settings, facts, progress, file));
    // A short fwrite counts as a failure, with its reason taken from errno.
    if (failure == Failure::None &&
        std::fwrite(file.data(), 1, file.size(), output.Stream()) != file.size()) {
      failure = write_.Note(FailureOf(platform::OutputResultOf(errno)));
    }
  }
  // Released on every path, including a failed open or encode, as Write's contract requires.
  image.Release();
  ReportProgress(progress, progress_phase::kWriting, height - 1, height);
  // Commit receives the failure so far and the limit; only a None from it gives 1.
  return write_.Commit(output, failure, limit) == Failure::None ? 1 : 0;
}

std::optional<std::uint64_t> EncodedWriter::EncodedBytes(const RasterImage& image,
                                                         const JpegSettings& settings,
                                                         const PictureFacts& facts) {
  std::vector<std::uint8_t> file;
  // Noted in write_, so after a failed trial LastFailure tells the quality search why.
  if (write_.Note(Encode(image, nullptr, settings, facts, nullptr, file)) != Failure::None) {
    return std::nullopt;
  }
  return file.size();
}

}  // namespace dropshrink
