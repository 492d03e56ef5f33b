/*
 * Checks SequentialBytesAtLeast, a lower bound on the size of a sequential JPEG, against files
 * that libjpeg writes with optimised tables. Each case shades a noisy picture and compresses it
 * with libjpeg. It then reads the file's quantised coefficients back into BlockPlanes, counting AC
 * symbols into one luminance table and one table shared by both chroma components. The bound,
 * given those blocks, those counts and the byte count BytesBeforeTables reports for the file, must
 * be no more than the file's size and within 2% of it. A second test feeds BytesBeforeTables three
 * damaged streams and expects 0 from each.
 */
#include "engine/jpeg/smaller/SequentialBound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "engine/jpeg/smaller/TrellisBlock.h"

namespace dropshrink {
namespace {

// Shading with noise on top, so that every table has many symbols.
std::vector<std::uint8_t> Shaded(int width, int height, int components, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-20, 20);
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        // Each channel has its own phase offset c, so colour channels differ; the product of sine
        // and cosine stays in -1..1, so shade plus noise spans 128 - 90 - 20 = 18 up to 128 + 90 +
        // 20 = 238.
        const double shade = 128 + 90 * std::sin(x * 0.07 + c) * std::cos(y * 0.05 - c);
        pixels.push_back(static_cast<std::uint8_t>(std::clamp(shade + noise(random), 0.0, 255.0)));
      }
    }
  }
  return pixels;
}

// libjpeg's own sequential file with optimised tables, as the smaller writer's sequential trial
// writes one.
std::vector<std::uint8_t> SequentialJpeg(const std::vector<std::uint8_t>& pixels, int width,
                                         int height, int components, int quality) {
  // The structs start zeroed, and libjpeg's standard error manager is used, whose error_exit ends
  // the process on a fatal error instead of returning.
  jpeg_compress_struct compressor{};
  jpeg_error_mgr errors{};
  compressor.err = jpeg_std_error(&errors);
  jpeg_create_compress(&compressor);
  // jpeg_mem_dest allocates and grows this buffer itself; size holds the final length after
  // jpeg_finish_compress, and the buffer must be released with std::free.
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&compressor, &data, &size);
  compressor.image_width = static_cast<JDIMENSION>(width);
  compressor.image_height = static_cast<JDIMENSION>(height);
  compressor.input_components = components;
  compressor.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // jpeg_set_defaults reads the colour space and component count, so they are set first;
  // jpeg_set_quality then scales the standard tables, limited to baseline values.
  jpeg_set_defaults(&compressor);
  jpeg_set_quality(&compressor, quality, TRUE);
  // Optimised coding makes libjpeg gather symbol statistics before it writes Huffman tables, the
  // kind of tables the bound is compared against.
  compressor.optimize_coding = TRUE;
  jpeg_start_compress(&compressor, TRUE);
  while (compressor.next_scanline < compressor.image_height) {
    // Rows are interleaved samples, width * components bytes each, found from next_scanline; the
    // const_cast only satisfies libjpeg's non-const row type.
    auto* row = const_cast<JSAMPLE*>(pixels.data() + std::size_t{compressor.next_scanline} *
                                                         static_cast<std::size_t>(width) *
                                                         static_cast<std::size_t>(components));
    jpeg_write_scanlines(&compressor, &row, 1);
  }
  jpeg_finish_compress(&compressor);
  jpeg_destroy_compress(&compressor);
  std::vector<std::uint8_t> file(data, data + size);
  std::free(data);
  return file;
}

// The file's quantised blocks into `planes`, and their AC symbols.
void ReadBlocks(const std::vector<std::uint8_t>& file, BlockPlanes& planes,
                std::array<SymbolCounts, 2>& acCounts) {
  jpeg_decompress_struct decompressor{};
  jpeg_error_mgr errors{};
  decompressor.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&decompressor);
  jpeg_mem_src(&decompressor, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&decompressor, TRUE);
  // Coefficients, not pixels: each component gets one virtual block array holding the quantised
  // values exactly as they were entropy-coded.
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&decompressor);
  // The planes must agree with libjpeg on each component's block counts, including the padding
  // blocks at partial edges, or the bound would count a different set of blocks.
  ASSERT_TRUE(planes.Allocate(decompressor.num_components, decompressor.image_width,
                              decompressor.image_height));
  for (int c = 0; c < decompressor.num_components; ++c) {
    const jpeg_component_info& component = decompressor.comp_info[c];
    const PlaneGeometry& g = planes.Geometry(c);
    ASSERT_EQ(g.widthInBlocks, component.width_in_blocks);
    ASSERT_EQ(g.heightInBlocks, component.height_in_blocks);
    for (JDIMENSION y = 0; y < component.height_in_blocks; ++y) {
      // One block row per call, with FALSE asking for read-only access.
      JBLOCKARRAY row = (*decompressor.mem->access_virt_barray)(
          reinterpret_cast<j_common_ptr>(&decompressor), arrays[c], y, 1, FALSE);
      for (JDIMENSION x = 0; x < component.width_in_blocks; ++x) {
        std::copy_n(row[0][x], 64, planes.Block(c, y, x));
        // Component 0 counts into the first table and components 1 and 2 both count into the
        // second, matching the two AC tables that libjpeg's defaults assign.
        CountAcSymbols(row[0][x], acCounts[c == 0 ? 0 : 1]);
      }
    }
  }
  jpeg_destroy_decompress(&decompressor);
}

TEST(SequentialBoundTest, NeverAboveTheFileLibjpegWritesAndCloseBelowIt) {
  // Partial blocks and partial MCUs at the edges, grey and colour, fine and coarse steps.
  struct Case {
    int width;
    int height;
    int components;
    int quality;
  };
  const Case cases[] = {{1, 1, 3, 75},     {37, 21, 3, 75},  {45, 33, 1, 90},   {160, 96, 3, 50},
                        {250, 170, 3, 95}, {96, 200, 1, 20}, {203, 117, 3, 100}};
  std::uint32_t seed = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.width << " x " << c.height << " x " << c.components << " q " << c.quality);
    const std::vector<std::uint8_t> file =
        SequentialJpeg(Shaded(c.width, c.height, c.components, seed++), c.width, c.height,
                       c.components, c.quality);
    BlockPlanes planes;
    std::array<SymbolCounts, 2> acCounts{};
    ReadBlocks(file, planes, acCounts);
    const std::size_t header = BytesBeforeTables(file.data(), file.size());
    ASSERT_GT(header, 0u);
    const std::uint64_t bound = SequentialBytesAtLeast(planes, acCounts, header);
    // Taken with the next check, a 10000-byte file needs a bound from 9800 to 10000, since 10000 /
    // 50 = 200.
    EXPECT_LE(bound, file.size());
    // Only byte stuffing, length limits and the edges' padding blocks lie between: a loose bound
    // would never spare the trial it is for.
    EXPECT_GE(bound, file.size() - file.size() / 50) << file.size();
  }
}

TEST(SequentialBoundTest, DamagedStreamsHaveNoHeader) {
  const std::vector<std::uint8_t> file = SequentialJpeg(Shaded(16, 16, 3, 1), 16, 16, 3, 75);
  const std::size_t header = BytesBeforeTables(file.data(), file.size());
  ASSERT_GT(header, 2u);
  // Not a JPEG stream; cut inside a segment; a segment's length running past the end.
  std::vector<std::uint8_t> lengthPastEnd(file.begin(), file.begin() + 6);
  // Keeps the start-of-image marker and the next marker, then sets the high byte of that segment's
  // length to 0xFF, so the segment claims at least 0xFF00 bytes while only 2 follow.
  lengthPastEnd[4] = 0xFF;
  // The first stream has 0x00 where the 0xFF of the start-of-image marker belongs; the second ends
  // 3 bytes short of the header length found above.
  for (const std::vector<std::uint8_t>& damaged :
       {std::vector<std::uint8_t>{0x00, 0xD8, 0xFF, 0xC4, 0x00, 0x02},
        std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<long>(header) - 3),
        lengthPastEnd}) {
    EXPECT_EQ(BytesBeforeTables(damaged.data(), damaged.size()), 0u);
  }
}

}  // namespace
}  // namespace dropshrink
