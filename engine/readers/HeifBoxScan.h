#pragma once

#include <cstdint>
#include <span>

#include "engine/Failure.h"

namespace dropshrink {

// libheif reserves and allocates by the sizes and counts a file declares; these bounds are checked
// first. Phones write some dozens of items: tiles, thumbnails, metadata.
inline constexpr std::uint32_t kMaxHeifItems = 4096;
// The longest side a JPEG holds.
inline constexpr std::uint32_t kMaxHeifSide = 65500;
// libheif holds the decoded picture in memory, at up to 6 bytes a pixel beside its coded planes:
// 256 megapixels take the largest phone sensors (200 MP) and keep that near 2 GB.
inline constexpr std::uint64_t kMaxHeifPixels = std::uint64_t{1} << 28;

// Whether a picture of this size may be decoded.
inline bool IsHeifSizeAllowed(std::uint64_t width, std::uint64_t height) {
  return width <= kMaxHeifSide && height <= kMaxHeifSide && width * height <= kMaxHeifPixels;
}

// What the scan of a HEIF file's boxes found wrong; None when libheif may read the file.
struct HeifScan {
  Failure failure = Failure::None;
  // The size declared, when failure is TooLarge.
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// Checks, before libheif reads `file`, that every box lies inside the file and inside its parent,
// that the item counts, the item locations, the declared picture sizes and the grids' tile counts
// are within bounds. A box running past the end is a cut file (Truncated); one running past its
// parent, or a count its box cannot hold, is Corrupt.
HeifScan ScanHeifBoxes(std::span<const std::uint8_t> file);

}  // namespace dropshrink
