#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/metadata/MetadataLoss.h"

namespace dropshrink {

// The camera data a HEIF file (HEIC, AVIF) keeps with its primary image, as libheif finds it:
// exiv2 misses blocks that some writers lay out in ways it does not follow.
struct HeifMetadata {
  // False when libheif does not take the file; the rest is then empty.
  bool heif = false;
  // The EXIF block's TIFF structure, from its byte-order mark on.
  std::vector<std::uint8_t> exifTiff;
  std::string xmpPacket;
  MetadataLoss loss = MetadataLoss::None;
};

HeifMetadata ReadHeifMetadata(const char* path);

}  // namespace dropshrink
