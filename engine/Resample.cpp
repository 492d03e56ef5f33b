#include "engine/Resample.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include <stb_image_resize.h>

#include "engine/FitSize.h"

namespace dropshrink {
namespace {

// Of stb's filters, Catmull-Rom comes nearest vipsthumbnail's (PSNR measured on photo-like
// pictures); like vipsthumbnail it filters the sRGB values as they are, not linear light.
constexpr stbir_filter kFilter = STBIR_FILTER_CATMULLROM;

bool WriterTakes(const RasterImage& image, bool keepsAlpha) {
  return image.BitsPerPixel() == 24 || (image.BitsPerPixel() == 8 && image.PaletteEntries() == 0) ||
         (keepsAlpha && image.BitsPerPixel() == 32);
}

// The source rows the output rows [first, end) are made from, with a row to spare on each side:
// the filter reaches two output rows' worth of source rows around each row's centre.
void UseSourceRows(const RasterImage& source, float scale, int first, int end) {
  constexpr float kReach = 2.0F;
  const int top = std::max(0, static_cast<int>(std::floor((first + 0.5F - kReach) / scale)) - 1);
  const int bottom =
      std::min(source.Height(), static_cast<int>(std::ceil((end - 0.5F + kReach) / scale)) + 1);
  if (bottom > top) source.Rows(top, bottom - top);
}

FailureReason Resample(const RasterImage& source, RasterImage& target, PixelSize size) {
  const int channels = source.BitsPerPixel() / 8;
  // Alpha comes first in a 32-bit pixel; stb weighs the colours by it, so a transparent pixel's
  // colour does not bleed into its neighbours.
  const int alpha = channels == 4 ? 0 : STBIR_ALPHA_CHANNEL_NONE;
  // stb takes each row's length as an int.
  if (source.RowBytes() > INT_MAX ||
      static_cast<long long>(size.width) * channels > static_cast<long long>(INT_MAX)) {
    return {.failure = Failure::TooLarge};
  }
  if (!target.Create(size.width, size.height, source.BitsPerPixel(), 0)) {
    return target.LastReason();
  }
  target.PrepareRows(0, size.height);
  // The scales stb derives for the whole picture, so a strip of output rows, shifted to its place,
  // gets the very weights the whole picture's rows would.
  const float xScale = static_cast<float>(size.width) / static_cast<float>(source.Width());
  const float yScale = static_cast<float>(size.height) / static_cast<float>(source.Height());
  // A large source is read in strips of output rows, stb then reading only the rows each strip
  // needs. The filter's reach is read again by the strips on both sides of a seam, so a strip
  // takes as many source rows as a store held whole: a few percent more work on a picture as
  // tall as it is wide, more on one 65,500 pixels wide and little taller than the strip.
  const std::uint64_t stripSourceRows = MappedStore::kBandedAboveBytes / source.RowBytes();
  const int rowsPerStrip =
      source.Store().Size() > MappedStore::kBandedAboveBytes
          ? std::max(1, static_cast<int>(static_cast<float>(stripSourceRows) * yScale))
          : size.height;
  for (int first = 0; first < size.height; first += rowsPerStrip) {
    const int rows = std::min(rowsPerStrip, size.height - first);
    UseSourceRows(source, yScale, first, first + rows);
    if (stbir_resize_subpixel(source.Pixels(), source.Width(), source.Height(),
                              static_cast<int>(source.RowBytes()), target.Row(first), size.width,
                              rows, static_cast<int>(target.RowBytes()), STBIR_TYPE_UINT8, channels,
                              alpha, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, kFilter, kFilter,
                              STBIR_COLORSPACE_LINEAR, nullptr, xScale, yScale, 0.0F,
                              static_cast<float>(first)) != 1) {
      target.Release();
      return {.failure = Failure::OutOfMemory};
    }
  }
  target.Flush();
  return {};
}

}  // namespace

FailureReason ResampleForWriter(const RasterImage& source, RasterImage& target, PixelSize size,
                                bool grey, bool keepsAlpha) {
  target.Release();
  if (size.width < 1 || size.height < 1) return {.failure = Failure::InvalidArgument};
  if (WriterTakes(source, keepsAlpha)) return Resample(source, target, size);
  RasterImage converted;
  if (!source.ConvertTo(converted, grey ? 8 : 24, 0)) return ConversionFailure(converted);
  return Resample(converted, target, size);
}

PixelSize FitTarget(const RasterImage& image, const PictureFacts& facts, PixelSize box) {
  if (facts.fitted.width > 0 && facts.fitted.height > 0) return facts.fitted;
  return FittedSize({image.Width(), image.Height()}, facts.orientation, box, false);
}

}  // namespace dropshrink
