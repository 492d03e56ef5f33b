#pragma once

#include <cstdint>

namespace dropshrink {

// An output kept only up to a size, and what became of it.
struct SizeLimitedOutput {
  // The most bytes an output may have to be kept.
  std::uint64_t largestKept = UINT64_MAX;
  // Whether the output replaced its destination.
  bool kept = false;
  // The output's size, kept or not.
  std::uint64_t bytes = 0;
};

}  // namespace dropshrink
