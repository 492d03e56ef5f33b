#pragma once

#include <array>
#include <cstdint>

namespace dropshrink {

// The natural (row by row) position of each coefficient in JPEG's zig-zag order.
inline constexpr std::array<std::uint8_t, 64> kZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Bits of a coefficient's magnitude category: 0 for 0, else the position of its top bit plus 1.
inline int MagnitudeBits(int value) {
  unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  int bits = 0;
  while (magnitude != 0) {
    ++bits;
    magnitude >>= 1;
  }
  return bits;
}

}  // namespace dropshrink
