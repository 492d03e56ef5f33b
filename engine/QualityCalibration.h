#pragma once

#include <cstdint>

namespace dropshrink {

// Each encoder's own setting that gives photographs the look JPEG quality `quality`
// (kLowestQuality to kHighestQuality) gives them, so that one quality means one look in every
// format.

// libwebp's quality, 0 to 100.
float WebpQualityFor(std::int32_t quality);
// libavif's quantizer for colour and alpha, 0 (best) to 63.
int AvifQuantizerFor(std::int32_t quality);
// libjxl's Butteraugli distance, 0 (lossless) to 25.
float JxlDistanceFor(std::int32_t quality);

}  // namespace dropshrink
