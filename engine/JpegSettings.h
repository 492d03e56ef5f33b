#pragma once

#include <cstdint>

namespace dropshrink {

// The range of the quality and the smoothing a JPEG is written with.
inline constexpr std::int32_t kLowestQuality = 1;
inline constexpr std::int32_t kHighestQuality = 100;
inline constexpr std::int32_t kMostSmoothing = 100;

// How a picture is written as JPEG. The defaults are what the application writes.
struct JpegSettings {
  bool grey = false;
  // kLowestQuality to kHighestQuality.
  std::int32_t quality = 75;
  bool optimizeCoding = true;
  // 0 to kMostSmoothing.
  std::int32_t smoothing = 0;
  // Progressive scans; their Huffman tables are always optimised.
  bool progressive = false;

  friend bool operator==(const JpegSettings&, const JpegSettings&) = default;
};

inline constexpr JpegSettings kApplicationSettings{};

}  // namespace dropshrink
