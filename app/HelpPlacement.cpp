#include "app/HelpPlacement.h"

#include <algorithm>

namespace app {
namespace {

constexpr int kGap = 8;

// `start` moved so that [start, start + length) lies in [low, high), the low end first when it
// cannot.
int Inside(int start, int length, int low, int high) {
  return std::max(low, std::min(start, high - length));
}

}  // namespace

platform::Rect PlaceBeside(const platform::Rect& anchor, platform::Size size,
                           const std::optional<platform::Rect>& area) {
  int left = anchor.left;
  int top = anchor.bottom + kGap;
  if (area) {
    if (top + size.height > area->bottom && anchor.top - kGap - size.height >= area->top) {
      top = anchor.top - kGap - size.height;
    }
    left = Inside(left, size.width, area->left, area->right);
    top = Inside(top, size.height, area->top, area->bottom);
  }
  return {left, top, left + size.width, top + size.height};
}

}  // namespace app
