#include "platform/desktop/AlphaShape.h"

#include <vector>

namespace platform {
namespace {

constexpr int kHalfOpaque = 128;

}  // namespace

QRegion AlphaShape(const QImage& picture) {
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  // One rectangle per run of kept pixels in a row, joined at once: adding them one by one
  // costs time in the number of rectangles already held.
  std::vector<QRect> runs;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width();) {
      if (qAlpha(row[x]) < kHalfOpaque) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < argb.width() && qAlpha(row[x]) >= kHalfOpaque) ++x;
      runs.emplace_back(start, y, x - start, 1);
    }
  }
  QRegion shape;
  shape.setRects(runs.data(), static_cast<int>(runs.size()));
  return shape;
}

QImage OpaqueInsideShape(const QImage& picture) {
  // Not premultiplied: a pixel's colour channels are its own colour whatever its alpha.
  QImage opaque = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < opaque.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(opaque.scanLine(y));
    for (int x = 0; x < opaque.width(); ++x) {
      if (qAlpha(row[x]) != 0) row[x] |= 0xFF000000u;
    }
  }
  return opaque;
}

}  // namespace platform
