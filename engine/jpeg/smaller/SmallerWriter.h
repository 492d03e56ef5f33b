#pragma once

#include <cstdint>
#include <optional>

#include "engine/Failure.h"
#include "engine/JpegSettings.h"
#include "engine/PictureFacts.h"
#include "engine/Progress.h"
#include "engine/RasterImage.h"
#include "engine/SizeLimitedOutput.h"
#include "engine/jpeg/WriteOutcome.h"
#include "platform/files/DestinationCheck.h"

namespace dropshrink {

// Writes pictures as the smaller JPEG files WriteSmallerJpeg makes, with what the default writer
// puts around the picture: turned upright as `facts` say, the JFIF header, their EXIF and XMP,
// then their colour profile. The settings' colour mode and quality count; the smaller files are
// always optimised and choose their own scans, so the other settings do not apply.
class SmallerWriter {
 public:
  // Writes the whole file or nothing, as JpegCodec's Write does: through a temporary file renamed
  // over the destination, replacing only what `replace` allows; with a `limit`, an output larger
  // than it allows is dropped unnamed and the write still succeeds. Releases `image`. 1 when
  // written, else 0 and LastWriteReason says why.
  int Write(const char* path, RasterImage&& image, const JpegSettings& settings,
            const PictureFacts& facts, ProgressCallback progress,
            const platform::ReplaceRules& replace, SizeLimitedOutput* limit);
  // The bytes Write would write, kept nowhere; empty when the picture could not be encoded.
  std::optional<std::uint64_t> EncodedBytes(const RasterImage& image, const JpegSettings& settings,
                                            const PictureFacts& facts);
  Failure LastFailure() const { return write_.Reason().failure; }
  const FailureReason& LastWriteReason() const { return write_.Reason(); }

 private:
  WriteOutcome write_;
};

}  // namespace dropshrink
