#pragma once

#include <cstdint>
#include <vector>

#include "engine/metadata/MetadataLoss.h"

namespace dropshrink {

// A source's EXIF and XMP, made fit for a JPEG output of a known upright size.
struct CameraData {
  // APP1 payloads as they are written: "Exif\0\0" and a TIFF structure; the XMP namespace and a
  // packet. Each empty when the source has none, or when it could not be carried.
  std::vector<std::uint8_t> exif = {};
  std::vector<std::uint8_t> xmp = {};
  MetadataLoss loss = MetadataLoss::None;
};

// Reads the EXIF and XMP of the picture at `path`, whatever its format, for an output of `width` x
// `height` whose pixels are already upright: the orientation says 1, the sizes are the output's,
// the thumbnail and the tags that describe the source's pixel storage are gone. A format without
// metadata gives none and no loss. Never throws.
CameraData ReadCameraData(const char* path, int width, int height);

}  // namespace dropshrink
