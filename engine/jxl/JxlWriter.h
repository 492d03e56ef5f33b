#pragma once

#include <cstdint>
#include <vector>

#include "engine/PictureEncoder.h"

namespace dropshrink {

// JPEG XL through libjxl, set as `cjxl -e 7 -d D` sets it: effort 7 at the distance that gives
// JPEG quality q's look, effort 8 when `smaller`; libjxl's thread runner when it may use more
// than one thread. Grey is one channel, alpha is kept, the colour profile is the file's, and EXIF
// and XMP go in its "Exif" and "xml " boxes.
class JxlWriter : public PictureEncoder {
 public:
  JxlWriter(bool smaller, int threads);

  FailureReason Encode(UprightSamples& samples, const JpegSettings& settings,
                       const PictureFacts& facts, std::vector<std::uint8_t>& file) override;

 private:
  bool smaller_;
  int threads_;
};

}  // namespace dropshrink
