/*
 * Makes, copies and frees a picture whose pixels sit in a MappedStore, with an optional palette
 * beside them. Create releases the old picture first and sets reason_ on every exit, so a failed
 * Create leaves the image empty with LastReason saying why. Rows are reached through Row and Rows,
 * so the store is told which bytes are used next.
 */
#include "engine/RasterImage.h"

#include <algorithm>

#include <cstring>

#include "engine/CheckedSize.h"
#include "platform/files/Files.h"

namespace dropshrink {
namespace {

int BytesPerPixel(std::int32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8:
    case 16:
    case 24:
    case 32:
      return bitsPerPixel / 8;
    default:
      // Any other depth gives 0, which Create refuses as InvalidArgument.
      return 0;
  }
}

}  // namespace

bool RasterImage::Create(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                         std::int32_t paletteEntries) {
  Release();
  // This is the reason the early returns below leave, for bad sizes, depths or palette counts.
  reason_ = {.failure = Failure::InvalidArgument};
  const int bytes = BytesPerPixel(bitsPerPixel);
  if (width < 1 || height < 1 || bytes == 0) return false;
  const auto size = CheckedPixelBytes(width, height, bytes);
  if (!size) {
    reason_ = {.failure = Failure::TooLarge};
    return false;
  }
  // Only an 8-bit picture keeps a palette; other depths ignore the count.
  if (bitsPerPixel != 8) paletteEntries = 0;
  if (paletteEntries < 0) return false;

  if (!store_.Allocate(*size, kTempPrefix, nullptr)) {
    reason_ = store_.LastReason();
    Release();
    return false;
  }
  if (paletteEntries > 0 && !palette_.Allocate(paletteEntries)) {
    reason_ = {.failure = Failure::OutOfMemory};
    Release();
    return false;
  }
  reason_ = {};
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bitsPerPixel;
  paletteEntries_ = paletteEntries;
  pixels_ = store_.Data();
  // Rows are packed with no padding: width 1000 at 24 bits gives 3000 bytes a row.
  rowBytes_ = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(bytes);
  return true;
}

bool RasterImage::Release() {
  store_.Free(true);
  palette_.Clear();
  width_ = 0;
  height_ = 0;
  bitsPerPixel_ = 0;
  pixels_ = nullptr;
  rowBytes_ = 0;
  paletteEntries_ = 0;
  return true;
}

bool RasterImage::CopyFrom(const RasterImage& source) {
  // Copying into itself is refused, because Create would release the source's pixels before they
  // were read.
  if (&source == this || source.Width() < 1 || source.Height() < 1) return false;
  if (!Create(source.Width(), source.Height(), source.BitsPerPixel(), source.PaletteEntries())) {
    return false;
  }
  for (std::int32_t y = 0; y < height_; ++y) std::memcpy(Row(y), source.Row(y), rowBytes_);
  if (paletteEntries_ > 0) {
    std::memcpy(Palette(), source.Palette(),
                static_cast<std::size_t>(paletteEntries_) * ColorTable::kEntryBytes);
  }
  Flush();
  return true;
}

void RasterImage::PrepareRows(std::int32_t first, std::int32_t count) const {
  if (pixels_ == nullptr || first < 0 || first >= height_ || count < 1) return;
  // A band that reaches past the last row is cut to the rows that exist.
  const std::int32_t rows = std::min(count, height_ - first);
  platform::PrepareForWriting(Rows(first, rows), static_cast<std::size_t>(rows) * rowBytes_);
}

void RasterImage::Flush() const {
  store_.Flush(pixels_, 0);
}

}  // namespace dropshrink
