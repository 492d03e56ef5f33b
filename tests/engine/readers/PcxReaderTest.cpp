/*
 * Tests the PCX reader through the Decode helper, which opens and reads a file and reports whether
 * each step succeeded and why it failed. Files come either from fixtures paired with another
 * encoder's PPM or from the Pcx helper, which builds them from header fields and raw compressed
 * bytes. As the cases show, the helper's defaults make an 8-bit picture 3 wide and 2 high, with 4
 * bytes per line and a palette. The cases cover run-length decoding, what Open refuses, what Read
 * finds truncated or corrupt, quick refusal of huge headers, file-size limits on the reader's
 * stores, and the progress callback.
 */
#include "engine/readers/PcxReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "engine/ConversionCommand.h"
#include "tests/support/Colours.h"
#include "tests/support/Decode.h"
#include "tests/support/ExpectConvertsLikeCjpeg.h"
#include "tests/support/ExpectFailure.h"
#include "tests/support/Files.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/Netpbm.h"
#include "tests/support/PcxFiles.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::Bytes;
using testing::Pcx;
using testing::PcxFields;
using testing::ScopedTempDir;
using testing::WriteBytes;

const std::string kFixtures = std::string(DROPSHRINK_FIXTURES) + "/pcx/";

using testing::Decoding;
// A pointer to the helper's PcxReader instantiation. It returns a Decoding holding opened, read,
// failure and the image kind.
constexpr auto Decode = &testing::DecodeWith<PcxReader>;

TEST(PcxReaderTest, DecodesWhatOtherEncodersWroteToTheirOwnReadersPixels) {
  ScopedTempDir dir;
  struct Case {
    const char* name;
    int bits;
  };
  for (const Case& c : {Case{"rgb24-magick", 24}, Case{"rgb24-netpbm", 24}, Case{"rgb24-runs", 24},
                        Case{"pal8-magick", 8}, Case{"pal8-netpbm", 8}, Case{"pal8-tiny", 8},
                        Case{"rgb24-1x10-magick", 24}, Case{"rgb24-10x1-magick", 24},
                        Case{"pal8-1x10-magick", 8}, Case{"pal8-10x1-magick", 8}}) {
    SCOPED_TRACE(c.name);
    RasterImage image;
    const Decoding d = Decode(kFixtures + c.name + ".pcx", image);
    ASSERT_EQ(d.opened, 1);
    ASSERT_EQ(d.read, 1);
    // 8-bit fixtures decode to palette indexes with a 256-entry palette, while 24-bit ones carry
    // no palette. RgbOf turns either kind into RGB for the comparison with the PPM.
    EXPECT_EQ(image.BitsPerPixel(), c.bits);
    EXPECT_EQ(image.PaletteEntries(), c.bits == 8 ? 256 : 0);
    const testing::Netpbm expected = testing::ReadNetpbm(kFixtures + c.name + ".ppm");
    ASSERT_EQ(expected.channels, 3);
    EXPECT_EQ(image.Width(), expected.width);
    EXPECT_EQ(image.Height(), expected.height);
    EXPECT_EQ(testing::RgbOf(image), expected.pixels);
    // Each case also runs the whole conversion and compares it with cjpeg on the expected pixels.
    // Its files reuse the same three names each time, which the check after the loop relies on.
    testing::ExpectConvertsLikeCjpeg(kFixtures + c.name + ".pcx", expected, dir);
  }
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"expected.jpg", "expected.pnm", "out.jpg"}));
}

// The raw pixel bytes: palette indexes for 8 bits, interleaved samples for 24 bits.
std::vector<std::uint8_t> IndexesOf(const RasterImage& image) {
  return {image.Pixels(), image.Pixels() + image.PixelBytes()};
}

TEST(PcxReaderTest, ScanLinesRunsAndPalette) {
  ScopedTempDir dir;
  struct Case {
    const char* what;
    Bytes file;
    std::vector<std::uint8_t> indexes;
  };
  // In the default picture each row is 3 indexes in a 4-byte line, and the fourth byte is padding.
  // A run byte's low six bits give its count. For example, 0xC6 asks for six 7s, but the line
  // holds only four, so the two left over are dropped and 0xC4 fills the next line with 8s.
  const Case cases[] = {
      {"odd width, even bytes per line: the extra byte is not in the row",
       Pcx({}, {1, 2, 3, 9, 4, 5, 6, 9}),
       {1, 2, 3, 4, 5, 6}},
      {"a run is cut at the end of its line", Pcx({}, {0xC6, 7, 0xC4, 8}), {7, 7, 7, 8, 8, 8}},
      {"0xC0 writes nothing and consumes its value",
       Pcx({}, {0xC0, 99, 1, 2, 3, 4, 5, 6, 7, 8}),
       {1, 2, 3, 5, 6, 7}},
      {"an uncompressed flag is still run-length decoded",
       Pcx({.encoding = 0}, {1, 2, 3, 9, 4, 5, 6, 9}),
       {1, 2, 3, 4, 5, 6}},
      {"a marker byte before the palette changes nothing",
       Pcx({}, {1, 2, 3, 9, 4, 5, 6, 9, 0x0C}),
       {1, 2, 3, 4, 5, 6}},
      {"a line of 64 equal bytes in three: a full run and one literal",
       Pcx({.xMax = 63, .bytesPerLine = 64}, {0xFF, 7, 7, 0xFF, 8, 8}),
       [] {
         // A run holds at most 63, so each 64-byte line is written as 0xFF plus its value, then
         // that value once more as a literal. The expected rows are 64 sevens followed by 64
         // eights.
         std::vector<std::uint8_t> rows(128, 8);
         std::fill_n(rows.begin(), 64, 7);
         return rows;
       }()},
      {"Xmin and Ymin are subtracted",
       Pcx({.xMin = 10, .yMin = 20, .xMax = 12, .yMax = 21}, {1, 2, 3, 9, 4, 5, 6, 9}),
       {1, 2, 3, 4, 5, 6}},
  };
  // Two traced cases. First, 0xC0 is a count of 0, and its value 99 is skipped, so 1 to 4 fill the
  // first line and 5 to 8 the second. Second, Xmin 10 to Xmax 12 and Ymin 20 to Ymax 21 give the
  // default 3 × 2 shape.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.pcx"), c.file);
    RasterImage image;
    const Decoding d = Decode(dir.File("x.pcx"), image);
    ASSERT_EQ(d.read, 1);
    EXPECT_EQ(IndexesOf(image), c.indexes);
    EXPECT_EQ(image.Palette()[8 * 200 + 1], 55);  // the file's last 768 bytes
  }

  // Three planes: red, then green, then blue, each a whole plane line long.
  WriteBytes(dir.File("rgb.pcx"), Pcx({.xMax = 1, .planes = 3, .bytesPerLine = 2, .palette = false},
                                      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  RasterImage rgb;
  ASSERT_EQ(Decode(dir.File("rgb.pcx"), rgb).read, 1);
  // The picture is 2 wide with 2 bytes per plane line. Line one is red 1 2, green 3 4 and blue 5
  // 6, interleaved into pixels (1, 3, 5) and (2, 4, 6); line two does the same with 7 to 12.
  EXPECT_EQ(IndexesOf(rgb), (std::vector<std::uint8_t>{1, 3, 5, 2, 4, 6, 7, 9, 11, 8, 10, 12}));
  rgb.Release();  // the compressed data's store went with the Read
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"rgb.pcx", "x.pcx"}));
}

TEST(PcxReaderTest, OpenRefusesWhatItCannotDecodeSafely) {
  ScopedTempDir dir;
  // Changing the first byte from 0x0A to 0x0B makes the file another format.
  Bytes notPcx = Pcx({}, {});
  notPcx[0] = 0x0B;
  // 0x0A is also a line feed, so the first byte alone cannot tell this text from PCX.
  Bytes lineFeedText(200, 'a');
  lineFeedText[0] = '\n';
  Bytes headerCut = Pcx({}, {});
  // 100 bytes stop inside the 128-byte PCX header, which reports Truncated rather than
  // NotThisFormat.
  headerCut.resize(100);
  struct Case {
    const char* what;
    Bytes file;
    Failure failure;
  };
  // Bit depth and plane count are judged together. 4 bits, 1-bit planes and a single 24-bit plane
  // are Unsupported, even where planes times bits make 8 or 24, and so are three 5-byte plane
  // lines for a 2-pixel width. A line with fewer bytes than the width needs is Corrupt, for
  // example 2 bytes a plane for 4 pixels.
  const Case cases[] = {
      {"first byte is not 0x0A", notPcx, Failure::NotThisFormat},
      {"text that starts with a line feed", lineFeedText, Failure::NotThisFormat},
      {"an unknown encoding", Pcx({.encoding = 2}, {}), Failure::NotThisFormat},
      {"version 1, never written", Pcx({.version = 1}, {}), Failure::NotThisFormat},
      {"a short file of line feeds", Bytes(100, 0x0A), Failure::NotThisFormat},
      {"header cut short", headerCut, Failure::Truncated},
      {"4 bits", Pcx({.bitsPerPlane = 4, .xMax = 3, .bytesPerLine = 2}, {}), Failure::Unsupported},
      {"four planes of 1 bit",
       Pcx({.bitsPerPlane = 1, .xMax = 3, .planes = 4, .bytesPerLine = 2}, {}),
       Failure::Unsupported},
      {"24 bits in one plane", Pcx({.bitsPerPlane = 24, .xMax = 3, .bytesPerLine = 12}, {}),
       Failure::Unsupported},
      // These make 8 and 24 bits, but their bytes are bit planes, not indexes or samples.
      {"two planes of 4 bits",
       Pcx({.bitsPerPlane = 4, .xMax = 3, .planes = 2, .bytesPerLine = 2}, {}),
       Failure::Unsupported},
      {"eight planes of 1 bit",
       Pcx({.bitsPerPlane = 1, .xMax = 15, .planes = 8, .bytesPerLine = 2}, {}),
       Failure::Unsupported},
      {"twenty-four planes of 1 bit",
       Pcx({.bitsPerPlane = 1, .xMax = 3, .planes = 24, .bytesPerLine = 1}, {}),
       Failure::Unsupported},
      {"a scan line longer than the line buffer",
       Pcx({.xMax = 1, .planes = 3, .bytesPerLine = 5}, {}), Failure::Unsupported},
      {"planes shorter than the width", Pcx({.xMax = 3, .planes = 3, .bytesPerLine = 2}, {}),
       Failure::Corrupt},
      {"8-bit lines shorter than the width", Pcx({.bytesPerLine = 2}, {1, 2, 4, 5}),
       Failure::Corrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.pcx"), c.file);
    RasterImage image;
    const Decoding d = Decode(dir.File("x.pcx"), image);
    EXPECT_EQ(d.opened, 0);
    EXPECT_EQ(d.failure, c.failure);
  }
  // Two fixtures from another encoder, a 1-bit picture and a four-plane one, are both refused at
  // Open.
  for (const char* name : {"mono1", "planes4"}) {
    SCOPED_TRACE(name);
    RasterImage image;
    const Decoding d = Decode(kFixtures + name + ".pcx", image);
    EXPECT_EQ(d.opened, 0);
    EXPECT_EQ(d.failure, Failure::Unsupported);
  }
}

TEST(PcxReaderTest, DataThatEndsTooSoonFailsTheRead) {
  ScopedTempDir dir;
  // Three planes of 3 bytes a line and no palette: the default 3 × 2 picture needs 18 decoded
  // bytes.
  const PcxFields rgb3x2{.planes = 3, .bytesPerLine = 3, .palette = false};
  struct Case {
    const char* what;
    Bytes file;
    Failure failure;
  };
  // Every case opens, and the failure comes from Read. Ten bytes give the first line and one byte
  // more, and 0xC3 asks for a value byte that never comes. Xmin 5 above the default Xmax 2 is
  // found Corrupt only at Read.
  const Case cases[] = {
      {"data ends before the last row", Pcx(rgb3x2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 1}),
       Failure::Truncated},
      {"a run's value byte is missing", Pcx(rgb3x2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xC3}),
       Failure::Truncated},
      {"8 bits with nothing but the header and palette", Pcx({}, {}), Failure::Truncated},
      // The palette is where the file says: after its mark, or right after the rows.
      {"a marked palette cut by its last byte",
       [] {
         Bytes cut = Pcx({}, {1, 2, 3, 9, 4, 5, 6, 9, 0x0C});
         cut.pop_back();
         return cut;
       }(),
       Failure::Truncated},
      {"an unmarked palette cut by its last byte",
       [] {
         Bytes cut = Pcx({}, {1, 2, 3, 9, 4, 5, 6, 9});
         cut.pop_back();
         return cut;
       }(),
       Failure::Truncated},
      {"bytes between the rows and an unmarked palette", Pcx({}, {1, 2, 3, 9, 4, 5, 6, 9, 7}),
       Failure::Truncated},
      {"Xmax below Xmin", Pcx({.xMin = 5}, {1, 2, 3, 4, 5, 6, 7, 8}), Failure::Corrupt},
      {"24 bits with nothing after the header", Pcx(rgb3x2, {}), Failure::Truncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.pcx"), c.file);
    RasterImage image;
    const Decoding d = Decode(dir.File("x.pcx"), image);
    EXPECT_EQ(d.opened, 1);
    EXPECT_EQ(d.read, 0);
    EXPECT_EQ(d.failure, c.failure);
    // Nothing is kept from a failed Read: no pixels in the image and no extra file in the
    // directory.
    EXPECT_EQ(image.Pixels(), nullptr);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"x.pcx"});
    // The conversion chain reports the same failure and names the format as PCX.
    const ConversionOutcome outcome = ConvertToJpegWithReason(
        dir.File("x.pcx").c_str(), dir.File("x.jpg").c_str(), kApplicationSettings);
    EXPECT_EQ(outcome.result, kSourceUnreadable);
    EXPECT_EQ(outcome.reason.failure, c.failure);
    EXPECT_EQ(outcome.reason.format, "PCX");
  }
}

// A header may claim a picture far larger than its file's data could decode
// to; it is refused at once, before any store is made.
TEST(PcxReaderTest, HugePicturesInTinyFilesAreRefusedAtOnce) {
  ScopedTempDir dir;
  // The data bytes are all 7, below 0xC0, so every byte is a literal.
  const auto withData = [](PcxFields f, std::size_t bytes) { return Pcx(f, Bytes(bytes, 7)); };
  // At one byte a line, a 37000-wide picture cannot fit, so Open refuses it as Corrupt. With full
  // lines, 37000 bytes decode to a single line of 37000 rows, and 200000 bytes decode to just over
  // three of the 60000-byte lines of a 20000-row picture, so each read fails as Truncated.
  const testing::FailureCase cases[] = {
      {"8 bits, 37000 square, one byte a line",
       withData({.xMax = 36999, .yMax = 36999, .bytesPerLine = 1}, 37000), 0, Failure::Corrupt},
      {"8 bits, 37000 square, runs too few for the lines",
       withData({.xMax = 36999, .yMax = 36999, .bytesPerLine = 37000}, 37000), 1,
       Failure::Truncated},
      {"24 bits, 20000 square, runs too few for the lines",
       withData(
           {.xMax = 19999, .yMax = 19999, .planes = 3, .bytesPerLine = 20000, .palette = false},
           200000),
       1, Failure::Truncated},
  };
  for (const testing::FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.pcx"), c.file);
    const auto start = std::chrono::steady_clock::now();
    RasterImage image;
    const Decoding d = Decode(dir.File("x.pcx"), image);
    EXPECT_EQ(d.opened, c.opened);
    EXPECT_EQ(d.read, 0);
    EXPECT_EQ(d.failure, c.failure);
    const ConversionOutcome outcome = ConvertToJpegWithReason(
        dir.File("x.pcx").c_str(), dir.File("x.jpg").c_str(), kApplicationSettings);
    EXPECT_EQ(outcome.result, kSourceUnreadable);
    EXPECT_EQ(outcome.reason.failure, c.failure);
    // The decode and the conversion together must finish within two seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"x.pcx"});
  }
}

TEST(PcxReaderTest, AFullTemporaryFolderIsNoSpaceForEitherStore) {
  ScopedTempDir dir;
  // 64 × 64 literal bytes per plane: 12 KB of compressed data, more than the limit.
  const Bytes literals(64 * 3 * 64, 0x11);
  // 1000 × 1000 pixels in runs: 96 KB of compressed data for 3 MB of pixels.
  Bytes runs;
  // Each 1000-byte plane line takes 16 runs of 63, that is 32 bytes, with the last run cut at the
  // line's end. 3000 plane lines make 96000 bytes.
  for (int line = 0; line < 1000 * 3; ++line) {
    for (int left = 1000; left > 0; left -= 63) runs.insert(runs.end(), {0xFF, 0x22});
  }
  struct Case {
    const char* what;
    Bytes file;
    rlim_t limit;
  };
  // The literal file's 12288 data bytes exceed the 4096-byte limit. The run file's data fits under
  // 1 MiB, but its 3000000 pixel bytes do not, so each store meets the limit in turn.
  const Case cases[] = {
      {"the compressed data's store",
       Pcx({.xMax = 63, .yMax = 63, .planes = 3, .bytesPerLine = 64, .palette = false}, literals),
       4096},
      {"the pixels' store",
       Pcx({.xMax = 999, .yMax = 999, .planes = 3, .bytesPerLine = 1000, .palette = false}, runs),
       1024 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.pcx"), c.file);
    RasterImage image;
    Decoding d;
    {
      // The limit lasts only for this block, so the checks after it run without it.
      testing::ScopedFileSizeLimit limit(c.limit);
      d = Decode(dir.File("x.pcx"), image);
    }
    EXPECT_EQ(d.opened, 1);
    EXPECT_EQ(d.read, 0);
    EXPECT_EQ(d.failure, Failure::NoSpaceForStore);
    // A failure for lack of space leaves neither store behind.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"x.pcx"});
  }
}

// Global so that the capture-less progress lambda can record into it. Each entry holds phase,
// percent and row.
std::vector<std::array<int, 3>> progressCalls;

TEST(PcxReaderTest, ProgressReportsEveryRowOnceInOrderEndingAtOneHundred) {
  ScopedTempDir dir;
  constexpr int kRows = 7;
  WriteBytes(dir.File("x.pcx"),
             Pcx({.xMax = 1, .yMax = kRows - 1, .planes = 3, .bytesPerLine = 2, .palette = false},
                 Bytes(6 * kRows, 0x10)));
  progressCalls.clear();
  RasterImage image;
  PcxReader reader;
  ASSERT_EQ(reader.Open(dir.File("x.pcx").c_str(), image,
                        [](int phase, int percent, int row, int) {
                          progressCalls.push_back({phase, percent, row});
                        }),
            1);
  ASSERT_EQ(reader.Read(), 1);
  // Each row as it is decoded, then the read's closing report.
  std::vector<std::array<int, 3>> expected;
  for (int row = 0; row < kRows; ++row) {
    // Percent is (row + 1) × 100 / 7 with integer division, so row 0 gives 14, row 2 gives 42 and
    // row 6 gives 100.
    expected.push_back({progress_phase::kReading, (row + 1) * 100 / kRows, row});
  }
  // The closing report repeats 100 with the last row.
  expected.push_back({progress_phase::kReading, 100, kRows - 1});
  EXPECT_EQ(progressCalls, expected);
}

}  // namespace
}  // namespace dropshrink
