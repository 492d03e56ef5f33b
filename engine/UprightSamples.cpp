#include "engine/UprightSamples.h"

#include "engine/OrientedRows.h"

namespace dropshrink {
namespace {

constexpr std::uint8_t kOpaque = 255;

// Where stored pixel (0, y) lands in the upright picture, and how far the next stored column's
// pixel lands from it, both counted in pixels.
struct Placement {
  std::int64_t first;
  std::int64_t step;
};

Placement PlaceRow(int orientation, std::int64_t width, std::int64_t height, std::int64_t y) {
  const std::int64_t upright = SwapsSides(orientation) ? height : width;
  switch (orientation) {
    case 2:
      return {y * upright + width - 1, -1};
    case 3:
      return {(height - 1 - y) * upright + width - 1, -1};
    case 4:
      return {(height - 1 - y) * upright, 1};
    // Stored row y is upright column y (5, 8) or height - 1 - y (6, 7); stored column x is upright
    // row x (5, 6) or width - 1 - x (7, 8).
    case 5:
      return {y, upright};
    case 6:
      return {height - 1 - y, upright};
    case 7:
      return {(width - 1) * upright + height - 1 - y, -upright};
    case 8:
      return {(width - 1) * upright + y, -upright};
    default:
      return {y * upright, 1};
  }
}

// The JPEG writer's weights per 1024, so a grey output has the same levels in every format.
std::uint8_t GreyLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint8_t>((306 * red + 601 * green + 117 * blue) >> 10);
}

bool AnyTransparent(const RasterImage& picture) {
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* row = picture.Row(y);
    for (std::int32_t x = 0; x < picture.Width(); ++x) {
      if (row[static_cast<std::size_t>(x) * 4] != kOpaque) return true;
    }
  }
  return false;
}

// Copies a 32 (alpha, red, green, blue), 24 (red, green, blue) or 8-bit grey picture.
void Place(const RasterImage& picture, int orientation, bool grey, UprightSamples& out) {
  const int in = picture.BitsPerPixel() / 8;
  const int channels = out.channels;
  const bool alpha = out.HasAlpha();
  const bool threeColours = channels >= 3;
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* row = picture.Row(y);
    const Placement place = PlaceRow(orientation, picture.Width(), picture.Height(), y);
    std::int64_t at = place.first;
    for (std::int32_t x = 0; x < picture.Width(); ++x, at += place.step, row += in) {
      std::uint8_t* sample = out.samples.data() + at * channels;
      const std::uint8_t* colour = in == 4 ? row + 1 : row;
      std::uint8_t red = colour[0];
      std::uint8_t green = in == 1 ? colour[0] : colour[1];
      std::uint8_t blue = in == 1 ? colour[0] : colour[2];
      if (grey) red = green = blue = GreyLevel(red, green, blue);
      *sample++ = red;
      if (threeColours) {
        *sample++ = green;
        *sample++ = blue;
      }
      if (alpha) *sample = row[0];
    }
  }
}

}  // namespace

FailureReason UprightSamplesOf(const RasterImage& picture, int orientation, bool grey,
                               GreyLayout layout, UprightSamples& out) {
  out = {};
  const int bits = picture.BitsPerPixel();
  const bool direct = bits == 32 || bits == 24 || (bits == 8 && picture.PaletteEntries() == 0);
  RasterImage converted;
  if (!direct && !picture.ConvertTo(converted, 24, 0)) return ConversionFailure(converted);
  const RasterImage& source = direct ? picture : converted;
  if (source.Width() < 1 || source.Height() < 1) return {.failure = Failure::InvalidArgument};
  const int turned = orientation >= 1 && orientation <= 8 ? orientation : 1;
  const bool alpha = source.BitsPerPixel() == 32 && AnyTransparent(source);
  const int colours = grey && layout == GreyLayout::OneChannel ? 1 : 3;
  out.width = SwapsSides(turned) ? source.Height() : source.Width();
  out.height = SwapsSides(turned) ? source.Width() : source.Height();
  out.channels = colours + (alpha ? 1 : 0);
  out.samples.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) *
                     static_cast<std::size_t>(out.channels));
  Place(source, turned, grey, out);
  return {};
}

}  // namespace dropshrink
