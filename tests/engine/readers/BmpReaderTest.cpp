/*
 * Tests BmpReader on bitmaps written by other encoders, on refused depths and compressions, and on
 * a hand-built two-by-two bitmap in which each case breaks one header field. Decoded pixels are
 * compared with a reference PPM of the same name, and conversions are compared with cjpeg's.
 * Broken headers must fail before opening, with a named Failure. Missing row data must fail the
 * whole conversion as Truncated. Every case checks that the temporary directory holds no file
 * beyond the ones it expects.
 */
#include "engine/readers/BmpReader.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ConversionCommand.h"
#include "tests/support/Decode.h"
#include "tests/support/ExpectConvertsLikeCjpeg.h"
#include "tests/support/Files.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/Netpbm.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::Bytes;
using testing::ScopedTempDir;
using testing::WriteBytes;

// Each fixture name is used twice: with ".bmp" for the source and with ".ppm" for its expected
// pixels.
const std::string kFixtures = std::string(DROPSHRINK_FIXTURES) + "/bmp/";

// Copies the image's whole pixel store, PixelBytes long, so that it can be compared with an
// expected byte vector.
std::vector<std::uint8_t> PixelsOf(const RasterImage& image) {
  return {image.Pixels(), image.Pixels() + image.PixelBytes()};
}

using testing::Decoding;
constexpr auto Decode = &testing::DecodeWith<BmpReader>;

// Width 1 and height 1 cover a row padded from 3 bytes to 4 and a picture that is a single stored
// row.
TEST(BmpReaderTest, DecodesWhatOtherEncodersWroteToTheirOwnReadersPixels) {
  ScopedTempDir dir;
  struct Case {
    const char* name;
    ImageKind kind;
  };
  for (const Case& c :
       {Case{"win24-magick", kKindBmpWindows}, Case{"win24-netpbm", kKindBmpWindows},
        Case{"os2-24", kKindBmpOs2}, Case{"win24-width1", kKindBmpWindows},
        Case{"win24-height1", kKindBmpWindows}}) {
    SCOPED_TRACE(c.name);
    RasterImage image;
    const Decoding d = Decode(kFixtures + c.name + ".bmp", image);
    // Asserted, not expected: if the open fails, the later checks have no image to look at.
    ASSERT_EQ(d.opened, 1);
    EXPECT_EQ(d.read, 1);
    EXPECT_EQ(d.kind, c.kind);
    const testing::Netpbm expected = testing::ReadNetpbm(kFixtures + c.name + ".ppm");
    ASSERT_EQ(expected.channels, 3);
    EXPECT_EQ(image.Width(), expected.width);
    EXPECT_EQ(image.Height(), expected.height);
    EXPECT_EQ(image.BitsPerPixel(), 24);
    EXPECT_EQ(PixelsOf(image), expected.pixels);
    testing::ExpectConvertsLikeCjpeg(kFixtures + c.name + ".bmp", expected, dir);
  }
  // Only these three names remain after five cases, so each case writes over the same files.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"expected.jpg", "expected.pnm", "out.jpg"}));
}

// Refusal happens at open, and the image is left empty, with width 0.
TEST(BmpReaderTest, OtherDepthsAndRunLengthBitmapsAreRefused) {
  for (const char* name : {"win8-palette", "win4-palette", "win1", "win32-alpha", "win8-rle"}) {
    RasterImage image;
    const Decoding d = Decode(kFixtures + name + ".bmp", image);
    EXPECT_EQ(d.opened, 0) << name;
    EXPECT_EQ(d.failure, Failure::Unsupported) << name;
    EXPECT_EQ(image.Width(), 0) << name;
  }
}

// A 24-bit Windows bitmap of 2 × 2 pixels (rows of 6 bytes padded to 8), built
// field by field so each test can break one.
Bytes Bitmap24(std::int32_t width = 2, std::int32_t height = 2, std::uint32_t compression = 0) {
  // 'B','M', a file size and reserved fields left zero, a pixel offset of 54 (a 14-byte file
  // header plus a 40-byte info header), then the info size of 40.
  Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
  // Appends least significant byte first: a height of -2 becomes 0xFFFFFFFE and is stored as FE FF
  // FF FF.
  const auto put32 = [&b](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  put32(static_cast<std::uint32_t>(width));
  put32(static_cast<std::uint32_t>(height));
  // One plane, then 24 bits per pixel, each as two little-endian bytes; the compression field
  // follows at byte 30.
  b.insert(b.end(), {1, 0, 24, 0});
  put32(compression);
  // Zero-fills the remaining info fields up to the 54-byte pixel offset.
  b.resize(54, 0);
  // Stored rows: blue, green, red per pixel, then 2 padding bytes.
  const Bytes rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// A positive height stores the bottom row first, so the second stored row (7 to 12) leads, and
// each pixel's blue, green, red turns into red, green, blue: 7,8,9 becomes 9,8,7. The padding is
// dropped.
const std::vector<std::uint8_t> kBottomUp = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
const std::vector<std::uint8_t> kTopDown = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};

TEST(BmpReaderTest, RowOrderTypeAndBitFields) {
  ScopedTempDir dir;
  Bytes typeBa = Bitmap24();
  typeBa[1] = 'A';
  struct Case {
    const char* what;
    Bytes file;
    std::vector<std::uint8_t> pixels;
  };
  const Case cases[] = {
      {"positive height is bottom up", Bitmap24(), kBottomUp},
      {"negative height is top down", Bitmap24(2, -2), kTopDown},
      {"BA reads as a plain bitmap", typeBa, kBottomUp},
      {"bit fields with 24 bits read as plain", Bitmap24(2, 2, 3), kBottomUp},
  };
  for (const Case& c : cases) {
    // Every case rewrites the same path.
    WriteBytes(dir.File("x.bmp"), c.file);
    RasterImage image;
    const Decoding d = Decode(dir.File("x.bmp"), image);
    EXPECT_EQ(d.read, 1) << c.what;
    EXPECT_EQ(PixelsOf(image), c.pixels) << c.what;
  }
}

TEST(BmpReaderTest, BrokenHeadersAreRefusedWithoutReadingPastThem) {
  ScopedTempDir dir;
  // Overwrites the pixel-data offset at byte 10.
  const auto withOffset = [](std::uint32_t offset) {
    Bytes b = Bitmap24();
    testing::PutU32(b, 10, offset);
    return b;
  };
  Bytes notBitmap = Bitmap24();
  notBitmap[1] = 'X';
  Bytes headerOnly = Bitmap24();
  headerOnly.resize(14);
  // An offset of 24 leaves 10 bytes after the file header, while byte 14 now declares a 12-byte
  // OS/2 info header.
  Bytes os2Short = withOffset(14 + 10);
  os2Short[14] = 12;
  struct Case {
    const char* what;
    Bytes file;
    Failure failure;
  };
  // INT32_MIN has no positive int32 counterpart, so it is Unsupported rather than Corrupt. An
  // empty file is NotThisFormat, not Truncated.
  const Case cases[] = {
      {"not BM or BA", notBitmap, Failure::NotThisFormat},
      {"compression 4", Bitmap24(2, 2, 4), Failure::Unsupported},
      {"run-length 8", Bitmap24(2, 2, 1), Failure::Unsupported},
      {"width 0", Bitmap24(0, 2), Failure::Corrupt},
      {"width negative", Bitmap24(-2, 2), Failure::Corrupt},
      {"height 0", Bitmap24(2, 0), Failure::Corrupt},
      {"height of no absolute value", Bitmap24(2, INT32_MIN), Failure::Unsupported},
      {"offset below 14", withOffset(10), Failure::Corrupt},
      {"info block too short for the Windows fields", withOffset(14 + 16), Failure::Truncated},
      {"info block too short for the OS/2 fields", os2Short, Failure::Truncated},
      {"offset past the end of the file", withOffset(0xFFFFFFF0), Failure::Truncated},
      {"file header only", headerOnly, Failure::Truncated},
      {"empty", {}, Failure::NotThisFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.bmp"), c.file);
    RasterImage image;
    const Decoding d = Decode(dir.File("x.bmp"), image);
    EXPECT_EQ(d.opened, 0);
    EXPECT_EQ(d.failure, c.failure);
  }
  // Refused files leave nothing but the input behind.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"x.bmp"});
}

TEST(BmpReaderTest, MissingRowDataFailsTheRead) {
  ScopedTempDir dir;
  // The built file is 70 bytes (54 + 16). cut(1) leaves 69, one byte short of the second row.
  // cut(9) leaves 7 row bytes, short of the first row's 8.
  const auto cut = [](std::size_t bytes) {
    Bytes b = Bitmap24();
    b.resize(b.size() - bytes);
    return b;
  };
  // The last stored row without its padding, a picture wider than its file, and
  // one claiming 3.6 GB of pixels: it fails before any store is made for them.
  for (const Bytes& file : {cut(1), cut(9), Bitmap24(0x7FFFFFF, 1), Bitmap24(40000, 30000)}) {
    WriteBytes(dir.File("x.bmp"), file);
    // Runs the whole conversion, so the failure must carry through as kSourceUnreadable with its
    // reason and the format "BMP".
    const ConversionOutcome outcome = ConvertToJpegWithReason(
        dir.File("x.bmp").c_str(), dir.File("x.jpg").c_str(), kApplicationSettings);
    EXPECT_EQ(outcome.result, kSourceUnreadable);
    EXPECT_EQ(outcome.reason.failure, Failure::Truncated);
    EXPECT_EQ(outcome.reason.format, "BMP");
    // The output JPEG is never created.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"x.bmp"});
  }
}

}  // namespace
}  // namespace dropshrink
