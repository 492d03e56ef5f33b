/*
 * Sizes and allocates one zeroed buffer for every component's DCT blocks: Allocate works out each
 * plane's geometry, records where each plane starts, then allocates all coefficients at once,
 * holding nothing after any failure.
 */
#include "engine/jpeg/smaller/BlockPlanes.h"

#include <new>

namespace dropshrink {
namespace {

std::uint32_t BlocksAcross(std::uint32_t pixels, std::int32_t samp, std::int32_t maxSamp) {
  // As libjpeg rounds: pixels below 2^16 keep the product far inside 64 bits.
  const std::uint64_t scaled =
      static_cast<std::uint64_t>(pixels) * static_cast<std::uint64_t>(samp);
  const std::uint64_t unit = static_cast<std::uint64_t>(maxSamp) * 8;
  // Ceiling of pixels × samp / (maxSamp × 8); width 100 gives luma (samp 2, maxSamp 2)
  // ceil(200/16) = 13 blocks and chroma (samp 1) ceil(100/16) = 7.
  return static_cast<std::uint32_t>((scaled + unit - 1) / unit);
}

std::uint32_t RoundUp(std::uint32_t value, std::int32_t unit) {
  const auto u = static_cast<std::uint32_t>(unit);
  // Rounds up to a multiple of unit: 13 luma blocks with unit 2 are stored as 14.
  return (value + u - 1) / u * u;
}

}  // namespace

bool BlockPlanes::Allocate(std::int32_t components, std::uint32_t width, std::uint32_t height) {
  // Cleared first, so a rejected or failed call leaves Components() at 0 and no data.
  data_.reset();
  components_ = 0;
  if ((components != 1 && components != 3) || width == 0 || height == 0 || width > 65535 ||
      height > 65535) {
    return false;
  }
  const std::int32_t maxSamp = components == 3 ? 2 : 1;
  std::uint64_t coefficients = 0;
  for (std::int32_t c = 0; c < components; ++c) {
    PlaneGeometry& g = geometry_[static_cast<std::size_t>(c)];
    g.hSamp = c == 0 ? maxSamp : 1;
    g.vSamp = g.hSamp;
    g.widthInBlocks = BlocksAcross(width, g.hSamp, maxSamp);
    g.heightInBlocks = BlocksAcross(height, g.vSamp, maxSamp);
    g.storedWidth = RoundUp(g.widthInBlocks, g.hSamp);
    g.storedHeight = RoundUp(g.heightInBlocks, g.vSamp);
    first_[static_cast<std::size_t>(c)] = static_cast<std::size_t>(coefficients);
    // Each factor is below 2^14, so the sum of three products of 64 stays below 2^36.
    coefficients += static_cast<std::uint64_t>(g.storedWidth) * g.storedHeight * 64;
  }
  // Guards the byte count of the new[] where size_t is narrower than 64 bits.
  if (coefficients > SIZE_MAX / sizeof(std::int16_t)) return false;
  data_.reset(new (std::nothrow) std::int16_t[static_cast<std::size_t>(coefficients)]());
  if (!data_) return false;
  components_ = components;
  return true;
}

}  // namespace dropshrink
