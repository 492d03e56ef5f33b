#pragma once

#include <cstdint>
#include <cstdio>

namespace dropshrink {

// The file's whole length, 0 when it cannot be told; the read position goes back to the start.
inline std::uint64_t LengthOf(std::FILE* file) {
  std::uint64_t length = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    if (end > 0) length = static_cast<std::uint64_t>(end);
  }
  std::fseek(file, 0, SEEK_SET);
  return length;
}

}  // namespace dropshrink
