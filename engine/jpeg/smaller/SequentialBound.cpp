#include "engine/jpeg/smaller/SequentialBound.h"

#include <functional>
#include <queue>
#include <vector>

#include "engine/jpeg/smaller/ZigZag.h"

namespace dropshrink {
namespace {

// Marker, length, table class and index, and the 16 counts of code lengths.
constexpr std::uint64_t kTableBytes = 2 + 2 + 1 + 16;

// The bits of an optimal prefix code for `counts`, with no limit on code lengths and every
// symbol at least one bit; a limited code, such as a JPEG table, takes at least as many.
std::uint64_t PrefixCodeBits(const SymbolCounts& counts) {
  std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> weights;
  for (const std::uint32_t count : counts) {
    if (count != 0) weights.push(count);
  }
  if (weights.size() == 1) return weights.top();
  // Every merge adds one bit to each symbol beneath it.
  std::uint64_t bits = 0;
  while (weights.size() > 1) {
    const std::uint64_t first = weights.top();
    weights.pop();
    const std::uint64_t second = weights.top();
    weights.pop();
    bits += first + second;
    weights.push(first + second);
  }
  return bits;
}

// A table's bytes and its symbols' bits: codes, and the magnitude bits the low four bits of an AC
// symbol, or a DC symbol itself, count.
void AddTable(const SymbolCounts& counts, std::uint64_t& tableBytes, std::uint64_t& bits) {
  tableBytes += kTableBytes;
  for (std::size_t s = 0; s < counts.size(); ++s) {
    if (counts[s] == 0) continue;
    ++tableBytes;
    bits += std::uint64_t{counts[s]} * (s & 15);
  }
  bits += PrefixCodeBits(counts);
}

}  // namespace

std::size_t BytesBeforeTables(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return 0;
  std::size_t at = 2;
  while (size - at >= 4 && data[at] == 0xFF) {
    const std::uint8_t marker = data[at + 1];
    if (marker == 0xC4 || marker == 0xDA) return at;
    const std::size_t length = static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
    if (length < 2 || size - at - 2 < length) return 0;
    at += 2 + length;
  }
  return 0;
}

std::uint64_t SequentialBytesAtLeast(const BlockPlanes& planes,
                                     const std::array<SymbolCounts, 2>& acCounts,
                                     std::uint64_t headerBytes) {
  // The DC differences in the order one interleaved scan codes the blocks, MCU by MCU. The
  // padding blocks libjpeg adds at the right and bottom edges repeat the DC before them and code
  // no AC: they only add symbols, so leaving them out keeps this a bound.
  std::array<SymbolCounts, 2> dcCounts{};
  const PlaneGeometry& first = planes.Geometry(0);
  const std::uint32_t across = (first.widthInBlocks + static_cast<std::uint32_t>(first.hSamp) - 1) /
                               static_cast<std::uint32_t>(first.hSamp);
  const std::uint32_t down = (first.heightInBlocks + static_cast<std::uint32_t>(first.vSamp) - 1) /
                             static_cast<std::uint32_t>(first.vSamp);
  std::array<int, 3> previous{};
  for (std::uint32_t mcuRow = 0; mcuRow < down; ++mcuRow) {
    for (std::uint32_t mcuColumn = 0; mcuColumn < across; ++mcuColumn) {
      for (std::int32_t c = 0; c < planes.Components(); ++c) {
        const PlaneGeometry& g = planes.Geometry(c);
        const auto h = static_cast<std::uint32_t>(g.hSamp);
        const auto v = static_cast<std::uint32_t>(g.vSamp);
        for (std::uint32_t y = mcuRow * v; y < (mcuRow + 1) * v && y < g.heightInBlocks; ++y) {
          for (std::uint32_t x = mcuColumn * h; x < (mcuColumn + 1) * h && x < g.widthInBlocks;
               ++x) {
            const int dc = planes.Block(c, y, x)[0];
            const int size = MagnitudeBits(dc - previous[static_cast<std::size_t>(c)]);
            previous[static_cast<std::size_t>(c)] = dc;
            ++dcCounts[c == 0 ? 0 : 1][static_cast<std::size_t>(size)];
          }
        }
      }
    }
  }
  std::uint64_t tableBytes = 0;
  std::uint64_t bits = 0;
  const std::size_t tables = planes.Components() == 1 ? 1 : 2;
  for (std::size_t t = 0; t < tables; ++t) {
    AddTable(dcCounts[t], tableBytes, bits);
    AddTable(acCounts[t], tableBytes, bits);
  }
  // Start of scan: marker, length, component count, two bytes a component, spectral selection
  // and approximation; then the end marker.
  const std::uint64_t scanHeader =
      2 + 2 + 1 + 2 * static_cast<std::uint64_t>(planes.Components()) + 3;
  return headerBytes + tableBytes + scanHeader + (bits + 7) / 8 + 2;
}

}  // namespace dropshrink
