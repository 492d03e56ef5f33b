#include "engine/jpeg/smaller/ForwardTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace dropshrink {
namespace {

struct Picture {
  std::uint32_t width;
  std::uint32_t height;
  std::int32_t components;
  std::vector<std::uint8_t> pixels;

  // Beyond the right and bottom edges the last column and row again, as libjpeg pads.
  double Sample(std::int64_t x, std::int64_t y, int channel) const {
    const auto cx = static_cast<std::size_t>(std::min<std::int64_t>(x, width - 1));
    const auto cy = static_cast<std::size_t>(std::min<std::int64_t>(y, height - 1));
    return pixels[(cy * width + cx) * static_cast<std::size_t>(components) +
                  static_cast<std::size_t>(channel)];
  }
};

class PictureRows : public RowSource {
 public:
  explicit PictureRows(const Picture& picture) : picture_(picture) {}
  const std::uint8_t* Row(std::int32_t y) override {
    return picture_.pixels.data() + static_cast<std::size_t>(y) * picture_.width *
                                        static_cast<std::size_t>(picture_.components);
  }

 private:
  const Picture& picture_;
};

Picture RandomPicture(std::uint32_t width, std::uint32_t height, std::int32_t components,
                      std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  Picture picture{width, height, components, {}};
  picture.pixels.resize(std::size_t{width} * height * static_cast<std::size_t>(components));
  for (std::uint8_t& value : picture.pixels) value = static_cast<std::uint8_t>(byte(random));
  return picture;
}

// The level-shifted sample of component c at (x, y) of its own plane, in double precision from
// the picture's definition: YCbCr with libjpeg's coefficients, chroma the mean of each 2 x 2
// pixels.
double Level(const Picture& picture, int c, std::int64_t x, std::int64_t y) {
  if (picture.components == 1) return picture.Sample(x, y, 0) - 128;
  const auto ycc = [&](std::int64_t px, std::int64_t py) {
    const double r = picture.Sample(px, py, 0);
    const double g = picture.Sample(px, py, 1);
    const double b = picture.Sample(px, py, 2);
    if (c == 0) return 0.299 * r + 0.587 * g + 0.114 * b - 128;
    if (c == 1) return -0.16874 * r - 0.33126 * g + 0.5 * b;
    return 0.5 * r - 0.41869 * g - 0.08131 * b;
  };
  if (c == 0) return ycc(x, y);
  return (ycc(2 * x, 2 * y) + ycc(2 * x + 1, 2 * y) + ycc(2 * x, 2 * y + 1) +
          ycc(2 * x + 1, 2 * y + 1)) /
         4;
}

// The DCT-II of one block, scaled as libjpeg's float transform leaves its output before
// quantisation: eight times the orthonormal coefficient.
double Reference(const Picture& picture, int c, std::int64_t bx, std::int64_t by, int u, int v) {
  const auto scale = [](int k) { return k == 0 ? std::sqrt(0.125) : 0.5; };
  double sum = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      sum += Level(picture, c, bx * 8 + x, by * 8 + y) *
             std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
             std::cos((2 * y + 1) * v * std::numbers::pi / 16);
    }
  }
  return 8 * scale(u) * scale(v) * sum;
}

TEST(ForwardTransformTest, BlocksMatchADoublePrecisionDct) {
  // Whole blocks, and sides that leave partial blocks and partial 2 x 2 chroma cells.
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    std::int32_t components;
  };
  const Case cases[] = {{8, 8, 1}, {13, 11, 1}, {16, 16, 3}, {37, 21, 3}, {1, 1, 3}, {40, 3, 3}};
  std::uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " x " << c.components);
    const Picture picture = RandomPicture(c.width, c.height, c.components, seed++);
    BlockPlanes planes;
    ASSERT_TRUE(planes.Allocate(c.components, c.width, c.height));
    PictureRows rows(picture);
    ASSERT_TRUE(ForwardTransform(rows, c.width, c.height, planes));
    for (std::int32_t component = 0; component < c.components; ++component) {
      const PlaneGeometry& g = planes.Geometry(component);
      for (std::uint32_t by = 0; by < g.heightInBlocks; ++by) {
        for (std::uint32_t bx = 0; bx < g.widthInBlocks; ++bx) {
          const std::int16_t* block = planes.Block(component, by, bx);
          for (int v = 0; v < 8; ++v) {
            for (int u = 0; u < 8; ++u) {
              const double expected = Reference(picture, component, bx, by, u, v);
              // Rounded to the nearest integer; single precision moves the value by far less
              // than the 1/64 allowed beyond half.
              ASSERT_NEAR(block[v * 8 + u], expected, 0.5 + 1.0 / 64)
                  << "component " << component << " block " << bx << ", " << by << " (" << u << ", "
                  << v << ")";
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace dropshrink
