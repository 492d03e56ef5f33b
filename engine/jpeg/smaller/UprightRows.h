#pragma once

#include <cstdint>

#include "engine/OrientedRows.h"
#include "engine/Progress.h"
#include "engine/RasterImage.h"
#include "engine/jpeg/smaller/RowSource.h"

namespace dropshrink {

// The rows of a 24-bit or 8-bit grey picture turned upright as an EXIF orientation says, with a
// progress report for each row read. `spent`, when given, is released once every row has been
// read, so that its memory is free before the encoder takes its own.
class UprightRows : public RowSource {
 public:
  UprightRows(const RasterImage& picture, int orientation, RasterImage* spent,
              ProgressCallback progress)
      : upright_(picture, orientation), spent_(spent), progress_(progress) {}

  int Width() const { return upright_.Width(); }
  int Height() const { return upright_.Height(); }
  const std::uint8_t* Row(std::int32_t y) override;
  void AllRead() override;

 private:
  OrientedRows upright_;
  RasterImage* spent_;
  ProgressCallback progress_;
};

}  // namespace dropshrink
