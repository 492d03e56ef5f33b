/*
 * Checks that AlphaShape keeps exactly the pixels whose alpha is at least 128, in both straight
 * and premultiplied ARGB, and gives an empty region for a fully transparent picture. It also
 * checks that OpaqueInsideShape shows each kept pixel fully opaque in its own colour and leaves
 * dropped pixels at alpha 0.
 */
#include "platform/desktop/AlphaShape.h"

#include <gtest/gtest.h>

#include <QColor>
#include <array>

namespace desktoptest {
namespace {

TEST(AlphaShape, KeepsEveryPixelAtLeastHalfOpaque) {
  // Runs at both ends of a row, single pixels, a row with nothing, alpha either side of half.
  constexpr std::array<std::array<int, 5>, 4> kAlpha{
      {{0, 1, 255, 0, 128}, {0, 127, 0, 0, 0}, {255, 255, 0, 7, 255}, {255, 0, 255, 0, 0}}};
  // The same alphas are tried in both formats, so the threshold must hold whether the colour
  // channels are stored premultiplied or not.
  for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
    QImage picture(5, 4, format);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 5; ++x) picture.setPixelColor(x, y, QColor(10, 200, 30, kAlpha[y][x]));
    }
    const QRegion shape = platform::AlphaShape(picture);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 5; ++x) {
        // The threshold sits between 127 and 128: in row 1, the pixel at alpha 127 is outside,
        // while the 128 at the end of row 0 is inside.
        EXPECT_EQ(shape.contains(QPoint(x, y)), kAlpha[y][x] >= 128)
            << x << "," << y << " of format " << format;
      }
    }
  }
  QImage clear(8, 8, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  EXPECT_TRUE(platform::AlphaShape(clear).isEmpty());
}

TEST(AlphaShape, EdgePixelsShowInTheirOwnColourOpaque) {
  QImage picture(3, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgba(10, 200, 30, 255));
  // Alpha 130 is above the threshold, so this pixel must come back with its own colour at alpha
  // 255.
  picture.setPixel(1, 0, qRgba(10, 200, 30, 130));
  picture.setPixel(2, 0, qRgba(0, 0, 0, 0));
  const QImage shown = platform::OpaqueInsideShape(picture);
  EXPECT_EQ(shown.pixel(0, 0), qRgba(10, 200, 30, 255));
  EXPECT_EQ(shown.pixel(1, 0), qRgba(10, 200, 30, 255)) << "not darkened as over black";
  EXPECT_EQ(qAlpha(shown.pixel(2, 0)), 0);
}

}  // namespace
}  // namespace desktoptest
