#pragma once

#include <cstdint>

#include "engine/JpegSettings.h"

namespace dropshrink {

// What a conversion does beyond writing the picture with its JPEG settings. The defaults are the
// window's: the picture at its own size, no byte budget, no metadata carried over.
struct ConversionOptions {
  JpegSettings jpeg = kApplicationSettings;
  // A box the picture, turned upright, is shrunk to fit, keeping its shape; never enlarged. 1 to
  // kMaxFitSide a side, or both 0 for the picture at its own size.
  int fitWidth = 0;
  int fitHeight = 0;

  friend bool operator==(const ConversionOptions&, const ConversionOptions&) = default;
};

}  // namespace dropshrink
