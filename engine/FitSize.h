#pragma once

#include "engine/PixelSize.h"

namespace dropshrink {

// The largest side a fit box may have.
inline constexpr int kMaxFitSide = 65500;

// The size a stored picture of size `stored` is written at so that, turned upright as
// `orientation` (1 to 8) says, it fits inside `box` keeping its shape; in stored orientation.
// A picture already inside the box keeps its size: it is never enlarged. `jpeg` sizes a JPEG
// source as vipsthumbnail does. `box` is 1 to kMaxFitSide a side.
PixelSize FittedSize(PixelSize stored, int orientation, PixelSize box, bool jpeg);

}  // namespace dropshrink
