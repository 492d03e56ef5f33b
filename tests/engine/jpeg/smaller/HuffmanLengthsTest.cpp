#include "engine/jpeg/smaller/HuffmanLengths.h"

#include <gtest/gtest.h>

namespace dropshrink {
namespace {

TEST(HuffmanLengthsTest, OptimalLengthsMakeAValidJpegCode) {
  // Fibonacci counts build the deepest tree, far past 16 bits; flat and single counts the simplest.
  SymbolCounts fibonacci{};
  std::uint32_t a = 1, b = 1;
  for (std::size_t i = 0; i < 40; ++i) {
    fibonacci[i] = a;
    const std::uint32_t next = a + b;
    a = b;
    b = next;
  }
  SymbolCounts flat{};
  flat.fill(7);
  SymbolCounts single{};
  single[0x11] = 1000;
  for (const SymbolCounts& counts : {fibonacci, flat, single}) {
    const CodeLengths lengths = OptimalLengths(counts);
    double kraft = 0;
    for (std::size_t s = 0; s < 256; ++s) {
      if (counts[s] == 0) continue;
      ASSERT_GE(lengths[s], 1);
      ASSERT_LE(lengths[s], 16);
      kraft += 1.0 / static_cast<double>(1u << lengths[s]);
    }
    // Strictly below one: the all-ones code stays free.
    EXPECT_LT(kraft, 1.0);
  }
  // More frequent never means longer.
  const CodeLengths lengths = OptimalLengths(fibonacci);
  for (std::size_t i = 1; i < 40; ++i) EXPECT_LE(lengths[i], lengths[i - 1]);
}

}  // namespace
}  // namespace dropshrink
