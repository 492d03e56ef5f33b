#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/PngOfRows.h"

namespace dropshrink::testing {

// A 16-bit PNG of this colour type (grey, grey with alpha, RGB or RGB with alpha) made by libpng.
// Its samples, over the whole range, lie on the 8-bit steps and just either side of the half-way
// points between them, where rounding and cutting to 8 bits part.
inline Bytes SixteenBitPng(int colourType, bool interlaced, std::uint32_t width = 23,
                           std::uint32_t height = 17) {
  const std::uint32_t channels =
      (colourType & PNG_COLOR_MASK_COLOR ? 3 : 1) + (colourType & PNG_COLOR_MASK_ALPHA ? 1 : 0);
  std::vector<std::vector<png_byte>> samples(height, std::vector<png_byte>(width * channels * 2));
  std::vector<png_bytep> rows;
  // 8-bit step k is 16-bit k × 257; the half-way point to the next is k × 257 + 128.5.
  constexpr std::uint32_t kNearHalfWay[] = {128, 129, 0, 127, 130, 256};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (std::uint32_t c = 0; c < channels; ++c) {
        const std::uint32_t step = (x * 11 + y * 29 + c * 71) % 256;
        const std::uint32_t value =
            std::min<std::uint32_t>(step * 257 + kNearHalfWay[(x + y + c) % 6], 65535);
        const std::size_t at = (std::size_t{x} * channels + c) * 2;
        samples[y][at] = static_cast<png_byte>(value >> 8);
        samples[y][at + 1] = static_cast<png_byte>(value);
      }
    }
    rows.push_back(samples[y].data());
  }
  return PngOfRows({.width = width,
                    .height = height,
                    .bitDepth = 16,
                    .colourType = colourType,
                    .interlaced = interlaced},
                   rows);
}

}  // namespace dropshrink::testing
