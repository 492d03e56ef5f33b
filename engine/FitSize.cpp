#include "engine/FitSize.h"

#include <algorithm>
#include <cmath>

#include "engine/OrientedRows.h"

namespace dropshrink {
namespace {

double ShrinkInto(PixelSize size, PixelSize box) {
  return std::max(static_cast<double>(size.width) / box.width,
                  static_cast<double>(size.height) / box.height);
}

// Half up, as vipsthumbnail rounds; never below one pixel.
int Rounded(int side, double scale) {
  return std::max(1, static_cast<int>(std::floor(side * scale + 0.5)));
}

}  // namespace

// vipsthumbnail's sizes, matched exactly on sizes tried by the thousand: the shrink is the larger
// of the sides' ratios to the box, and each side is multiplied by its inverse and rounded half up.
// A JPEG shrunk 4 times or more is first divided, rounded down, by the largest of 2, 4 and 8 that
// leaves a shrink of 2, and sized from what is left; its sides then keep their shape less exactly.
PixelSize FittedSize(PixelSize stored, int orientation, PixelSize box, bool jpeg) {
  if (SwapsSides(orientation)) std::swap(box.width, box.height);
  if (stored.width <= box.width && stored.height <= box.height) return stored;
  double shrink = ShrinkInto(stored, box);
  const int blocks = !jpeg ? 1 : shrink >= 16 ? 8 : shrink >= 8 ? 4 : shrink >= 4 ? 2 : 1;
  if (blocks > 1) {
    stored = {std::max(1, stored.width / blocks), std::max(1, stored.height / blocks)};
    shrink = ShrinkInto(stored, box);
  }
  const double scale = 1.0 / shrink;
  return {Rounded(stored.width, scale), Rounded(stored.height, scale)};
}

}  // namespace dropshrink
