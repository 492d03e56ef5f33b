#pragma once

#include <cstdint>

#include "engine/jpeg/smaller/BlockPlanes.h"
#include "engine/jpeg/smaller/RowSource.h"

namespace dropshrink {

// Fills `planes` (already allocated for this picture) from `rows`: colour goes to YCbCr with
// libjpeg's coefficients and its chroma averaged over 2 x 2 pixels; edges are padded by repeating
// the last column and row, as libjpeg pads them. The arithmetic is kept in floating point, so the
// coefficients are those libjpeg approximates in integers. False when memory for one band of rows
// is not there.
bool ForwardTransform(RowSource& rows, std::uint32_t width, std::uint32_t height,
                      BlockPlanes& planes);

}  // namespace dropshrink
