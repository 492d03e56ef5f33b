// Where Help opens beside MainWindow.
#include "app/HelpPlacement.h"

#include <gtest/gtest.h>

namespace {

using platform::Rect;

// Rects read as left, top, right, bottom, and the cases keep an 8-pixel gap. Under the anchor,
// Help's top is 150 + 8 = 158. Above it, Help's bottom is 640 - 8 = 632. Past the right edge, Help
// is shifted to 1024 - 461 = 563, so it ends at the screen's right.
TEST(HelpPlacementTest, BesideTheAnchorAndWhollyOnScreen) {
  const platform::Size help{461, 100};
  const Rect screen{0, 0, 1024, 768};
  const struct {
    const char* name;
    Rect anchor;
    // std::nullopt means no screen is known: Help then goes under the anchor (800 + 8 = 808) and
    // is not pulled into any area.
    std::optional<Rect> area;
    Rect placed;
  } cases[] = {
      {"under it", {50, 50, 450, 150}, screen, {50, 158, 511, 258}},
      {"above it near the bottom", {300, 640, 700, 740}, screen, {300, 532, 761, 632}},
      {"pulled in from the right edge", {900, 50, 1300, 150}, screen, {563, 158, 1024, 258}},
      {"pulled in from the left edge", {-200, 50, 200, 150}, screen, {0, 158, 461, 258}},
      {"on a screen with a panel above",
       {50, -40, 450, 60},
       Rect{0, 30, 1024, 768},
       {50, 68, 511, 168}},
      {"no room above or below: inside from the top",
       {0, 0, 400, 100},
       Rect{0, 0, 1024, 150},
       {0, 50, 461, 150}},
      {"on a second screen",
       {1100, 300, 1500, 400},
       Rect{1024, 0, 2048, 768},
       {1100, 408, 1561, 508}},
      {"no screen known", {50, 700, 450, 800}, std::nullopt, {50, 808, 511, 908}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::PlaceBeside(c.anchor, help, c.area), c.placed) << c.name;
  }
}

}  // namespace
