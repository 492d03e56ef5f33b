#pragma once

#include "engine/Failure.h"
#include "engine/PictureFacts.h"
#include "engine/PixelSize.h"
#include "engine/RasterImage.h"

namespace dropshrink {

// Fills `target` with `source` resampled to `size`, at a depth the writer takes: 8-bit grey stays
// grey, 24-bit stays colour, 32-bit stays colour with alpha for a writer that `keepsAlpha`, any
// other depth becomes 24-bit colour (8-bit grey when `grey`) first. Failure::None when done; on a
// failure `target` is empty.
FailureReason ResampleForWriter(const RasterImage& source, RasterImage& target, PixelSize size,
                                bool grey, bool keepsAlpha);

// The size `image`, read with `facts`, is written at to fit `box` (1 to kMaxFitSide a side):
// the reader's own choice when it made one, else the fitted size of the picture as decoded.
PixelSize FitTarget(const RasterImage& image, const PictureFacts& facts, PixelSize box);

}  // namespace dropshrink
