#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/PictureEncoder.h"

namespace dropshrink {

// AVIF through libavif with aom, set as `avifenc -s 6 -y 444 --min Q --max Q` sets it: 8 bits,
// YUV 4:4:4 in full range, colour and alpha at the quantizer that gives JPEG quality q's look;
// speed 4 when `smaller`. Grey is YUV 4:0:0, alpha is kept, and the colour profile, EXIF and XMP
// go in the file's own boxes.
class AvifWriter : public PictureEncoder {
 public:
  // aom codes sides up to 65536, but libavif's decoder, and so avifdec and the programs that show
  // AVIF through it, refuse sides above 32768 unless told otherwise.
  static constexpr std::int64_t kLargestSide = 32768;

  AvifWriter(bool smaller, int threads) : smaller_(smaller), threads_(threads) {}

  std::string_view Name() const override { return "AVIF"; }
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
