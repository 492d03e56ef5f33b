#include "engine/Resample.h"

#include <climits>

#include <stb_image_resize.h>

#include "engine/FitSize.h"

namespace dropshrink {
namespace {

// Of stb's filters, Catmull-Rom comes nearest vipsthumbnail's (PSNR measured on photo-like
// pictures); like vipsthumbnail it filters the sRGB values as they are, not linear light.
constexpr stbir_filter kFilter = STBIR_FILTER_CATMULLROM;

bool WriterTakes(const RasterImage& image) {
  return image.BitsPerPixel() == 24 || (image.BitsPerPixel() == 8 && image.PaletteEntries() == 0);
}

FailureReason Resample(const RasterImage& source, RasterImage& target, PixelSize size) {
  const int channels = source.BitsPerPixel() / 8;
  // stb takes each row's length as an int.
  if (source.RowBytes() > INT_MAX ||
      static_cast<long long>(size.width) * channels > static_cast<long long>(INT_MAX)) {
    return {.failure = Failure::TooLarge};
  }
  if (!target.Create(size.width, size.height, source.BitsPerPixel(), 0)) {
    return target.LastReason();
  }
  target.PrepareRows(0, size.height);
  if (stbir_resize_uint8_generic(source.Pixels(), source.Width(), source.Height(),
                                 static_cast<int>(source.RowBytes()), target.Pixels(), size.width,
                                 size.height, static_cast<int>(target.RowBytes()), channels,
                                 STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, kFilter,
                                 STBIR_COLORSPACE_LINEAR, nullptr) != 1) {
    target.Release();
    return {.failure = Failure::OutOfMemory};
  }
  target.Flush();
  return {};
}

}  // namespace

FailureReason ResampleForWriter(const RasterImage& source, RasterImage& target, PixelSize size,
                                bool grey) {
  target.Release();
  if (size.width < 1 || size.height < 1) return {.failure = Failure::InvalidArgument};
  if (WriterTakes(source)) return Resample(source, target, size);
  RasterImage converted;
  if (!source.ConvertTo(converted, grey ? 8 : 24, 0)) return ConversionFailure(converted);
  return Resample(converted, target, size);
}

PixelSize FitTarget(const RasterImage& image, const PictureFacts& facts, PixelSize box) {
  if (facts.fitted.width > 0 && facts.fitted.height > 0) return facts.fitted;
  return FittedSize({image.Width(), image.Height()}, facts.orientation, box, false);
}

}  // namespace dropshrink
