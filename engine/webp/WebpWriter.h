#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/PictureEncoder.h"

namespace dropshrink {

// Lossy WebP through libwebp, set as `cwebp -q` sets it for an RGB(A) picture: the library's
// defaults at the quality that gives JPEG quality q's look; method 6 when `smaller`. Grey is three
// equal channels, alpha is kept, and the colour profile, EXIF and XMP go in their own chunks.
class WebpWriter : public PictureEncoder {
 public:
  // The format's own limit: 14 bits a side.
  static constexpr std::int64_t kLargestSide = 16383;

  WebpWriter(bool smaller, int threads) : smaller_(smaller), threads_(threads) {}

  std::string_view Name() const override { return "WebP"; }
  std::int64_t LargestSide() const override { return kLargestSide; }
  GreyLayout GreyForm() const override { return GreyLayout::EqualChannels; }
  std::uint64_t PeakBytes(std::int64_t width, std::int64_t height) const override;
  FailureReason Encode(UprightSamples& samples, const JpegSettings& settings,
                       const PictureFacts& facts, std::vector<std::uint8_t>& file) override;

 private:
  bool smaller_;
  int threads_;
};

}  // namespace dropshrink
