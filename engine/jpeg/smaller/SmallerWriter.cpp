/*
 * Connects the program's image writer to WriteSmallerJpeg. Encode converts the image to 24-bit
 * colour or 8-bit unpaletted grey when needed, turns it upright through UprightRows, gathers EXIF
 * and XMP as APP1 markers, and passes the finished file to a JpegOutput. Write sends that file to
 * an OutputFile that write_.Commit finishes, while EncodedBytes sends it to an output that keeps
 * nothing and reports only its size. Both note each failure in write_.
 */
#include "engine/jpeg/smaller/SmallerWriter.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "engine/OutputFailure.h"
#include "engine/jpeg/smaller/SmallerJpeg.h"
#include "engine/jpeg/smaller/UprightRows.h"
#include "platform/files/OutputFile.h"

namespace dropshrink {
namespace {

// The file into an open stream.
class StreamOutput : public JpegOutput {
 public:
  explicit StreamOutput(std::FILE* stream) : stream_(stream) {}
  Failure Put(std::span<const std::uint8_t> bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size()) return Failure::None;
    // A short write is reported through the errno that fwrite left, mapped to a Failure.
    return FailureOf(platform::OutputResultOf(errno));
  }

 private:
  std::FILE* stream_;
};

// Only the file's size.
class CountOutput : public JpegOutput {
 public:
  // Accepts every byte without storing it, so only the result's byte count survives.
  Failure Put(std::span<const std::uint8_t>) override { return Failure::None; }
};

// Encodes `image` into `output` and counts its bytes, first converting it when its depth is not
// the one the encoder takes for this colour mode. `spent`, when given, is `image` itself, released
// as soon as it is no longer read.
FailureReason Encode(const RasterImage& image, RasterImage* spent, const JpegSettings& settings,
                     const PictureFacts& facts, ProgressCallback progress, JpegOutput& output,
                     std::uint64_t& bytes) {
  const bool colour = !settings.grey;
  RasterImage conv;
  const bool usable = colour ? image.BitsPerPixel() == 24
                             : image.BitsPerPixel() == 8 && image.PaletteEntries() == 0;
  if (!usable) {
    if (!image.ConvertTo(conv, colour ? 24 : 8, 0)) return ConversionFailure(conv);
    // Once converted, only conv is read, so the caller's image can be freed before the long
    // encode.
    if (spent != nullptr) spent->Release();
  }
  // Rows are read from conv when a conversion happened, so conv is the image released when spent.
  UprightRows rows(usable ? image : conv, facts.orientation, usable ? spent : &conv, progress);
  std::vector<JpegMarker> markers;
  for (const std::vector<std::uint8_t>* block : {&facts.exif, &facts.xmp}) {
    // JPEG_APP0 + 1 is APP1, the segment both EXIF and XMP use; an empty block writes no segment.
    if (!block->empty()) markers.push_back({JPEG_APP0 + 1, *block});
  }
  const SmallerResult result =
      WriteSmallerJpeg(rows, rows.Width(), rows.Height(), colour ? 3 : 1, settings.quality, markers,
                       facts.iccProfile, output);
  bytes = result.bytes;
  return {.failure = result.failure};
}

}  // namespace

int SmallerWriter::Write(const char* path, RasterImage&& image, const JpegSettings& settings,
                         const PictureFacts& facts, ProgressCallback progress,
                         const platform::ReplaceRules& replace, SizeLimitedOutput* limit) {
  write_.Begin();
  platform::OutputFile output;
  Failure failure = path == nullptr ? Failure::InvalidArgument
                                    : write_.Note(FailureOf(output.Open(path, replace)));
  if (failure == Failure::None) {
    StreamOutput stream(output.Stream());
    std::uint64_t bytes = 0;
    failure = write_.Note(Encode(image, &image, settings, facts, progress, stream, bytes));
  }
  // Released on every path, failure included.
  image.Release();
  return write_.Commit(output, failure, limit) == Failure::None ? 1 : 0;
}

std::optional<std::uint64_t> SmallerWriter::EncodedBytes(const RasterImage& image,
                                                         const JpegSettings& settings,
                                                         const PictureFacts& facts) {
  CountOutput count;
  std::uint64_t bytes = 0;
  // A null `spent` means the caller's image is never released here, and no progress is reported.
  if (write_.Note(Encode(image, nullptr, settings, facts, nullptr, count, bytes)) !=
      Failure::None) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace dropshrink
