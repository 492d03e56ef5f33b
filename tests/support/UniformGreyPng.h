#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/PngOfRows.h"

namespace dropshrink::testing {

// A grey PNG of one value at libpng's best compression, which comes near the most deflate can
// expand: the largest picture a PNG file of its size can hold.
inline Bytes UniformGreyPng(std::uint32_t side) {
  std::vector<png_byte> row(side, 0);
  const std::vector<png_bytep> rows(side, row.data());
  return PngOfRows({.width = side, .height = side, .compressionLevel = 9}, rows);
}

}  // namespace dropshrink::testing
