#include "engine/jpeg/smaller/ForwardTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <numbers>

namespace dropshrink {
namespace {

// basis[u][x]: the orthonormal 8-point DCT-II.
using Basis = std::array<std::array<float, 8>, 8>;

Basis MakeBasis() {
  Basis basis{};
  for (int u = 0; u < 8; ++u) {
    const double scale = u == 0 ? std::sqrt(0.125) : 0.5;
    for (int x = 0; x < 8; ++x) {
      basis[static_cast<std::size_t>(u)][static_cast<std::size_t>(x)] =
          static_cast<float>(scale * std::cos((2 * x + 1) * u * std::numbers::pi / 16.0));
    }
  }
  return basis;
}

Basis Transposed(const Basis& basis) {
  Basis transposed{};
  for (std::size_t u = 0; u < 8; ++u) {
    for (std::size_t x = 0; x < 8; ++x) transposed[x][u] = basis[u][x];
  }
  return transposed;
}

const Basis kBasis = MakeBasis();
// kAcross[x][u] = kBasis[u][x].
const Basis kAcross = Transposed(kBasis);

// Four single-precision values worked side by side, each with its own rounding as alone.
using Lanes = float __attribute__((vector_size(16)));

// One block from an 8 x 8 window of `plane` (level-shifted samples), stored eight times the
// orthonormal coefficient. The eight sums of a row or column are kept apart, each taken in the
// order of its terms, four at a time.
void TransformBlock(const float* plane, std::size_t stride, std::int16_t* out) {
  Lanes rows[8][2];
  for (std::size_t y = 0; y < 8; ++y) {
    const float* line = plane + y * stride;
    Lanes low{};
    Lanes high{};
    for (std::size_t x = 0; x < 8; ++x) {
      Lanes basisLow;
      Lanes basisHigh;
      std::memcpy(&basisLow, &kAcross[x][0], sizeof basisLow);
      std::memcpy(&basisHigh, &kAcross[x][4], sizeof basisHigh);
      low += basisLow * line[x];
      high += basisHigh * line[x];
    }
    rows[y][0] = low;
    rows[y][1] = high;
  }
  for (std::size_t v = 0; v < 8; ++v) {
    Lanes low{};
    Lanes high{};
    for (std::size_t y = 0; y < 8; ++y) {
      low += kBasis[v][y] * rows[y][0];
      high += kBasis[v][y] * rows[y][1];
    }
    float sums[8];
    std::memcpy(sums, &low, sizeof low);
    std::memcpy(sums + 4, &high, sizeof high);
    for (std::size_t u = 0; u < 8; ++u) {
      // |8 F| stays below 8 x 1024 for samples in -128..127; rounded half away from zero inline,
      // since a library call per coefficient costs as much as the transform.
      const float scaled = sums[u] * 8.0f;
      out[v * 8 + u] = static_cast<std::int16_t>(scaled < 0 ? scaled - 0.5f : scaled + 0.5f);
    }
  }
}

}  // namespace

bool ForwardTransform(RowSource& rows, std::uint32_t width, std::uint32_t height,
                      BlockPlanes& planes) {
  const bool colour = planes.Components() == 3;
  const std::uint32_t bandRows = colour ? 16 : 8;
  const PlaneGeometry& luma = planes.Geometry(0);
  // Full-resolution columns the blocks cover: luminance's, and twice chroma's.
  std::size_t across = static_cast<std::size_t>(luma.widthInBlocks) * 8;
  if (colour)
    across = std::max(across, static_cast<std::size_t>(planes.Geometry(1).widthInBlocks) * 16);
  const std::size_t bandSamples = across * bandRows;
  const std::size_t planeCount = colour ? 3 : 1;
  // across < 2^17 and 16 rows: the product fits easily.
  std::unique_ptr<float[]> band(
      new (std::nothrow) float[bandSamples * planeCount + (across / 2) * 8]);
  if (!band) return false;
  float* full[3] = {band.get(), band.get() + bandSamples, band.get() + 2 * bandSamples};
  float* reduced = band.get() + bandSamples * planeCount;
  const std::size_t reducedStride = across / 2;

  const std::uint32_t bands = (height + bandRows - 1) / bandRows;
  std::uint32_t nextRow = 0;
  for (std::uint32_t b = 0; b < bands; ++b) {
    for (std::uint32_t r = 0; r < bandRows; ++r) {
      const std::uint32_t y = b * bandRows + r;
      const std::size_t at = static_cast<std::size_t>(r) * across;
      if (y >= height) {
        // Below the picture, the last row again.
        for (std::size_t p = 0; p < planeCount; ++p) {
          std::copy_n(full[p] + at - across, across, full[p] + at);
        }
        continue;
      }
      const std::uint8_t* row = rows.Row(static_cast<std::int32_t>(nextRow++));
      for (std::size_t x = 0; x < across; ++x) {
        const std::size_t sx = std::min<std::size_t>(x, width - 1);
        if (colour) {
          const float red = row[sx * 3];
          const float green = row[sx * 3 + 1];
          const float blue = row[sx * 3 + 2];
          full[0][at + x] = 0.29900f * red + 0.58700f * green + 0.11400f * blue - 128.0f;
          full[1][at + x] = -0.16874f * red - 0.33126f * green + 0.50000f * blue;
          full[2][at + x] = 0.50000f * red - 0.41869f * green - 0.08131f * blue;
        } else {
          full[0][at + x] = static_cast<float>(row[sx]) - 128.0f;
        }
      }
    }
    const std::uint32_t lumaRows = static_cast<std::uint32_t>(luma.vSamp);
    for (std::uint32_t br = 0; br < lumaRows; ++br) {
      const std::uint32_t blockRow = b * lumaRows + br;
      if (blockRow >= luma.heightInBlocks) break;
      for (std::uint32_t bc = 0; bc < luma.widthInBlocks; ++bc) {
        TransformBlock(full[0] + br * 8 * across + bc * 8, across, planes.Block(0, blockRow, bc));
      }
    }
    if (!colour) continue;
    for (std::int32_t c = 1; c < 3; ++c) {
      const PlaneGeometry& g = planes.Geometry(c);
      const float* source = full[c];
      for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < reducedStride; ++x) {
          const float* top = source + 2 * y * across + 2 * x;
          reduced[y * reducedStride + x] =
              0.25f * (top[0] + top[1] + top[across] + top[across + 1]);
        }
      }
      if (b >= g.heightInBlocks) continue;
      for (std::uint32_t bc = 0; bc < g.widthInBlocks; ++bc) {
        TransformBlock(reduced + bc * 8, reducedStride, planes.Block(c, b, bc));
      }
    }
  }
  return true;
}

}  // namespace dropshrink
