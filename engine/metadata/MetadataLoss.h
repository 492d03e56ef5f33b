#pragma once

#include <cstdint>

namespace dropshrink {

// What became of metadata a conversion was asked to carry over, when not all of it arrived.
enum class MetadataLoss : std::uint8_t {
  None,
  // The source's metadata could not be read at all: the output has none.
  Unreadable,
  // Part of the source's metadata was damaged: the output has what could be read.
  Damaged,
  // The EXIF or XMP was too large for one JPEG segment, and was left out whole.
  TooLarge,
};

}  // namespace dropshrink
