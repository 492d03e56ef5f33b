/*
 * Checks a ConversionOptions against the ranges a conversion accepts, so a bad combination fails
 * as kInvalidArgument before anything is read.
 */
#include "engine/ConversionOptions.h"

#include "engine/FitSize.h"

namespace dropshrink {
namespace {

bool IsFitBox(int width, int height) {
  const auto side = [](int s) { return s >= 1 && s <= kMaxFitSide; };
  // Both sides 0 means no box; a box with just one side 0, such as 800 by 0, is refused.
  return (width == 0 && height == 0) || (side(width) && side(height));
}

}  // namespace

bool IsValid(const ConversionOptions& options) {
  const JpegSettings& settings = options.jpeg;
  // A byte budget needs a quality of at least kLowestBudgetQuality, and smaller allows no
  // smoothing.
  return settings.quality >= kLowestQuality && settings.quality <= kHighestQuality &&
         settings.smoothing >= 0 && settings.smoothing <= kMostSmoothing &&
         (options.maxBytes == 0 || settings.quality >= kLowestBudgetQuality) &&
         IsFitBox(options.fitWidth, options.fitHeight) &&
         !(options.smaller && settings.smoothing != 0) && options.threads >= 1;
}

}  // namespace dropshrink
