#pragma once

#include <cstdint>
#include <vector>

#include "engine/PictureEncoder.h"

namespace dropshrink {

// Lossy WebP through libwebp, set as `cwebp -q` sets it for an RGB(A) picture: the library's
// defaults at the quality that gives JPEG quality q's look; method 6 when `smaller`. Grey is three
// equal channels, alpha is kept, and the colour profile, EXIF and XMP go in their own chunks.
class WebpWriter : public PictureEncoder {
 public:
  WebpWriter(bool smaller, int threads);

  FailureReason Encode(UprightSamples& samples, const JpegSettings& settings,
                       const PictureFacts& facts, std::vector<std::uint8_t>& file) override;

 private:
  bool smaller_;
  int threads_;
};

}  // namespace dropshrink
