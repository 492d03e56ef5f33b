#include "engine/jpeg/smaller/TrellisBlock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "engine/jpeg/smaller/ZigZag.h"

namespace dropshrink {
namespace {

using Block = std::array<std::int16_t, 64>;
using Quant = std::array<std::uint16_t, 64>;

// libjpeg's quantiser: the coefficient (eight times the orthonormal one) over eight times the
// step, half a step rounded away from zero.
int LibjpegRounding(int value, int step) {
  const int divisor = 8 * step;
  const int magnitude = (std::abs(value) + divisor / 2) / divisor;
  return value < 0 ? -magnitude : magnitude;
}

// The quality's luminance table as libjpeg builds it, in natural order.
Quant LuminanceTable(int quality) {
  jpeg_compress_struct compressor{};
  jpeg_error_mgr errors{};
  compressor.err = jpeg_std_error(&errors);
  jpeg_create_compress(&compressor);
  compressor.in_color_space = JCS_RGB;
  compressor.input_components = 3;
  jpeg_set_defaults(&compressor);
  jpeg_set_quality(&compressor, quality, TRUE);
  Quant table{};
  std::copy_n(compressor.quant_tbl_ptrs[0]->quantval, 64, table.begin());
  jpeg_destroy_compress(&compressor);
  return table;
}

// The standard luminance AC code's lengths: the ones the first pass weighs.
CodeLengths StandardAcLengths() {
  jpeg_compress_struct compressor{};
  jpeg_error_mgr errors{};
  compressor.err = jpeg_std_error(&errors);
  jpeg_create_compress(&compressor);
  compressor.in_color_space = JCS_RGB;
  compressor.input_components = 3;
  jpeg_set_defaults(&compressor);
  const CodeLengths lengths = LengthsOf(*compressor.ac_huff_tbl_ptrs[0]);
  jpeg_destroy_compress(&compressor);
  return lengths;
}

// Blocks as a photograph's look: large low frequencies falling off toward the high ones, with
// values kept where baseline coding can hold them at the finest step.
std::vector<Block> RandomBlocks(std::uint32_t seed, int count) {
  std::mt19937 random(seed);
  std::vector<Block> blocks(static_cast<std::size_t>(count));
  for (Block& block : blocks) {
    for (int k = 0; k < 64; ++k) {
      const double spread = 2000.0 / (1.0 + k);
      std::normal_distribution<double> value(0.0, spread);
      block[kZigZag[static_cast<std::size_t>(k)]] =
          static_cast<std::int16_t>(std::clamp(value(random), -8000.0, 8000.0));
    }
  }
  return blocks;
}

// The AC bits sequential coding spends on `block` under `lengths`: codes and magnitude bits.
std::uint64_t AcBits(const JCOEF* block, const CodeLengths& lengths) {
  SymbolCounts counts{};
  CountAcSymbols(block, counts);
  std::uint64_t bits = 0;
  for (std::size_t s = 0; s < 256; ++s) bits += std::uint64_t{counts[s]} * (lengths[s] + (s & 15));
  return bits;
}

TEST(TrellisBlockTest, WithoutAPriceOnBitsEveryValueIsLibjpegsRounding) {
  // Values at and beside half a step, on both sides of zero, at a fine and a coarse step.
  struct Case {
    int value;
    std::uint16_t step;
  };
  const Case cases[] = {{0, 1},      {3, 1},      {4, 1},       {-3, 1},     {-4, 1},
                        {12, 1},     {-12, 1},    {11, 1},      {-11, 1},    {8183, 1},
                        {-8184, 1},  {399, 100},  {400, 100},   {-399, 100}, {-400, 100},
                        {1199, 100}, {1200, 100}, {-1200, 100}, {8000, 255}, {-8000, 255},
                        {1019, 255}, {1020, 255}, {-1020, 255}};
  for (const Case& c : cases) {
    Block raw{};
    raw.fill(static_cast<std::int16_t>(c.value));
    Quant quant{};
    quant.fill(c.step);
    JCOEF out[64];
    TrellisBlock(raw.data(), quant.data(), {}, out);
    for (int n = 0; n < 64; ++n) {
      ASSERT_EQ(out[n], LibjpegRounding(c.value, c.step))
          << "value " << c.value << " step " << c.step << " at " << n;
    }
  }
  // Each position with its own step.
  const Quant table = LuminanceTable(75);
  for (const Block& raw : RandomBlocks(7, 200)) {
    JCOEF out[64];
    TrellisBlock(raw.data(), table.data(), {}, out);
    for (int n = 0; n < 64; ++n) ASSERT_EQ(out[n], LibjpegRounding(raw[n], table[n])) << n;
  }
}

TEST(TrellisBlockTest, EveryValueIsWithinOneStepOfThePlainRoundingAndCostsNoMoreBits) {
  const CodeLengths standard = StandardAcLengths();
  // Long codes for everything: the trellis is then most tempted to leave values out.
  CodeLengths long_codes{};
  long_codes.fill(16);
  struct Case {
    const char* name;
    int quality;
    const CodeLengths* lengths;
    float lambda;
  };
  const Case cases[] = {
      {"the writer's lambda, q 75", 75, &standard, 0.02f},
      {"the writer's lambda, q 95", 95, &standard, 0.02f},
      {"the writer's lambda, q 30", 30, &standard, 0.02f},
      {"a high lambda", 75, &standard, 0.5f},
      {"a high lambda and long codes", 50, &long_codes, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Quant table = LuminanceTable(c.quality);
    std::uint64_t trellisBits = 0;
    std::uint64_t plainBits = 0;
    for (const Block& raw : RandomBlocks(11, 2000)) {
      JCOEF out[64];
      JCOEF plain[64];
      TrellisBlock(raw.data(), table.data(), TrellisRate(*c.lengths, c.lambda), out);
      TrellisBlock(raw.data(), table.data(), {}, plain);
      ASSERT_EQ(out[0], plain[0]) << "the DC is always rounded";
      for (int n = 1; n < 64; ++n) {
        // Either the rounded value or one step nearer zero, never across it.
        const int difference = std::abs(plain[n]) - std::abs(out[n]);
        ASSERT_TRUE(difference == 0 || difference == 1)
            << n << ": " << plain[n] << " -> " << out[n];
        ASSERT_TRUE(out[n] == 0 || (out[n] < 0) == (plain[n] < 0)) << n;
      }
      // Plain rounding is one of the trellis's choices and has the least error, so what the
      // trellis chooses instead can only spend fewer bits.
      const std::uint64_t bits = AcBits(out, *c.lengths);
      const std::uint64_t plainBlockBits = AcBits(plain, *c.lengths);
      ASSERT_LE(bits, plainBlockBits);
      trellisBits += bits;
      plainBits += plainBlockBits;
    }
    EXPECT_LT(trellisBits, plainBits) << "a price on bits saves some";
  }
}

}  // namespace
}  // namespace dropshrink
