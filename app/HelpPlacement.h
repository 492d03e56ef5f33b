#pragma once

#include <optional>

#include "platform/window/Geometry.h"

namespace app {

// Where a window of `size` opens beside `anchor` (a window on screen): under it, left edges
// aligned, or above it where the screen area has no room below; then moved inside the area, so
// that all of it shows. Without a known area, under the anchor.
platform::Rect PlaceBeside(const platform::Rect& anchor, platform::Size size,
                           const std::optional<platform::Rect>& area);

}  // namespace app
