#pragma once

#include <cstdint>
#include <vector>

#include "engine/PictureEncoder.h"

namespace dropshrink {

// AVIF through libavif with aom, set as `avifenc -s 6 -y 444 --min Q --max Q` sets it: 8 bits,
// YUV 4:4:4 in full range, colour and alpha at the quantizer that gives JPEG quality q's look;
// speed 4 when `smaller`. Grey is YUV 4:0:0, alpha is kept, and the colour profile, EXIF and XMP
// go in the file's own boxes.
class AvifWriter : public PictureEncoder {
 public:
  AvifWriter(bool smaller, int threads);

  FailureReason Encode(UprightSamples& samples, const JpegSettings& settings,
                       const PictureFacts& facts, std::vector<std::uint8_t>& file) override;

 private:
  bool smaller_;
  int threads_;
};

}  // namespace dropshrink
