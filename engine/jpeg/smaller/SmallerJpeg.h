#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/Failure.h"
#include "engine/jpeg/smaller/RowSource.h"

namespace dropshrink {

// A marker segment to copy into the file after its JFIF header, as EXIF or XMP is.
struct JpegMarker {
  int code = 0;
  std::span<const std::uint8_t> payload;
};

// Where the finished file goes, in one piece.
class JpegOutput {
 public:
  virtual ~JpegOutput() = default;
  // Failure::None when every byte was taken; otherwise why not.
  virtual Failure Put(std::span<const std::uint8_t> bytes) = 0;
};

struct SmallerResult {
  Failure failure = Failure::None;
  // The file's size when written.
  std::uint64_t bytes = 0;
};

// Writes a standard JPEG of `rows` (width x height, 3 components RGB or 1 grey) with the
// quantisation tables of libjpeg's `quality` (1 to 100), or tables reshaped for the eye from them,
// and the sampling libjpeg gives the same picture by default, in fewer bytes: each block's values
// chosen for error against bits, and the progressive scan order that codes them smallest. The
// markers follow the JFIF header, then `iccProfile` when it is not empty. A side beyond JPEG's
// largest is Failure::TooLarge; other arguments out of range are refused before any row is read.
SmallerResult WriteSmallerJpeg(RowSource& rows, std::int32_t width, std::int32_t height,
                               std::int32_t components, std::int32_t quality,
                               std::span<const JpegMarker> markers,
                               std::span<const std::uint8_t> iccProfile, JpegOutput& output);

}  // namespace dropshrink
