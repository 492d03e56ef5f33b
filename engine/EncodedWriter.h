#pragma once

#include <cstdint>
#include <optional>

#include "engine/Failure.h"
#include "engine/JpegSettings.h"
#include "engine/PictureEncoder.h"
#include "engine/PictureFacts.h"
#include "engine/Progress.h"
#include "engine/RasterImage.h"
#include "engine/SizeLimitedOutput.h"
#include "engine/jpeg/WriteOutcome.h"
#include "platform/files/DestinationCheck.h"

namespace dropshrink {

// Writes pictures through an encoder that makes the whole file in memory, with the JPEG writer's
// guarantees: a picture larger than the format holds, or than its encoder could hold in the
// memory budget, is refused before encoding; the file goes to a temporary file in the
// destination's folder, renamed over the destination only once complete and only where `replace`
// allows; with a `limit`, an output larger than it allows is dropped unnamed.
class EncodedWriter {
 public:
  explicit EncodedWriter(PictureEncoder& encoder) : encoder_(encoder) {}

  // Releases `image`. 1 when written (or dropped under `limit`), else 0 and LastWriteReason says
  // why.
  int Write(const char* path, RasterImage&& image, const JpegSettings& settings,
            const PictureFacts& facts, ProgressCallback progress,
            const platform::ReplaceRules& replace, SizeLimitedOutput* limit);
  // The bytes Write would write, kept nowhere; empty when the picture could not be encoded.
  std::optional<std::uint64_t> EncodedBytes(const RasterImage& image, const JpegSettings& settings,
                                            const PictureFacts& facts);
  Failure LastFailure() const { return write_.Reason().failure; }
  const FailureReason& LastWriteReason() const { return write_.Reason(); }

 private:
  // Encodes `image` into `file`; `spent`, when given, is `image`, released once its samples are
  // taken.
  FailureReason Encode(const RasterImage& image, RasterImage* spent, const JpegSettings& settings,
                       const PictureFacts& facts, ProgressCallback progress,
                       std::vector<std::uint8_t>& file);

  PictureEncoder& encoder_;
  WriteOutcome write_;
};

}  // namespace dropshrink
