#pragma once

#include <cstdint>
#include <vector>

#include "engine/Failure.h"
#include "engine/RasterImage.h"

namespace dropshrink {

// A picture turned upright into interleaved 8-bit samples on the heap, as the encoders that take
// a whole picture at once want it: grey or red, green, blue, then alpha when the picture has any
// pixel that is not opaque.
struct UprightSamples {
  int width = 0;
  int height = 0;
  // 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha.
  int channels = 0;
  std::vector<std::uint8_t> samples;

  bool HasAlpha() const { return channels == 2 || channels == 4; }
};

// How a grey picture is laid out: one sample a pixel, or three equal ones for a format without
// grey.
enum class GreyLayout { OneChannel, EqualChannels };

// Fills `out` with `picture` (any depth) turned as the EXIF `orientation` says; its grey levels
// when `grey`, weighted as the JPEG writer weighs them. The reason when it could not be converted.
FailureReason UprightSamplesOf(const RasterImage& picture, int orientation, bool grey,
                               GreyLayout layout, UprightSamples& out);

}  // namespace dropshrink
