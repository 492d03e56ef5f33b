/*
 * Turns one quality into each encoder's own setting, clamping it first so that out-of-range input
 * still gives a valid value.
 */
#include "engine/QualityCalibration.h"

#include <algorithm>
#include <cmath>

namespace dropshrink {

float WebpQualityFor(std::int32_t quality) {
  return static_cast<float>(std::clamp(quality, 0, 100));
}

int AvifQuantizerFor(std::int32_t quality) {
  // For example, quality 50 gives lround(31.5) = 32.
  return static_cast<int>(std::lround((100 - std::clamp(quality, 0, 100)) * 63 / 100.0));
}

float JxlDistanceFor(std::int32_t quality) {
  const int q = std::clamp(quality, 1, 100);
  // For example, quality 90 gives 0.1 + 10 × 0.09 = 1.0.
  return q >= 30 ? 0.1f + static_cast<float>(100 - q) * 0.09f
                 : 6.4f + static_cast<float>(std::pow(2.5, (30 - q) / 5.0)) / 6.25f;
}

}  // namespace dropshrink
