#pragma once

#include <cstdint>

#include "engine/JpegSettings.h"

namespace dropshrink {

// What a conversion does beyond writing the picture with its JPEG settings. The defaults are the
// window's: the picture at its own size, no byte budget, no metadata carried over.
struct ConversionOptions {
  JpegSettings jpeg = kApplicationSettings;
  // The source's EXIF and XMP carried into the output, fitted to its upright pixels.
  bool keepMetadata = false;

  friend bool operator==(const ConversionOptions&, const ConversionOptions&) = default;
};

}  // namespace dropshrink
