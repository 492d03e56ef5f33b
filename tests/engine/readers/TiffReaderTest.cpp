/*
 * Checks the TIFF reader against stored fixtures, pictures built here with libtiff, and the output
 * of tifftopnm. Success cases compare the decoded raster with a netpbm file: a fixture's own .pnm,
 * or what tifftopnm prints for a generated picture. Failure cases expect a given Open result and a
 * named Failure. Every test also lists its own ScopedTempDir afterwards and allows only the input
 * it wrote, so no store or partial output may outlive a refusal.
 */
#include "engine/readers/TiffReader.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "engine/ConversionCommand.h"
#include "tests/support/CjpegReference.h"
#include "tests/support/Colours.h"
#include "tests/support/Decode.h"
#include "tests/support/ExpectFailure.h"
#include "tests/support/Files.h"
#include "tests/support/LibtiffFiles.h"
#include "tests/support/Netpbm.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TiffFiles.h"

namespace dropshrink {
namespace {

using testing::Bytes;
using testing::DeflateTiff;
using testing::GreyTiff;
using testing::ScopedTempDir;
using testing::Tiff;
using testing::TiffFields;
using testing::WriteBytes;

// Each fixture name is used twice: name.tiff is decoded and name.pnm holds the pixels it must
// decode to.
const std::string kFixtures = std::string(DROPSHRINK_FIXTURES) + "/tiff/";

using testing::Decoding;
// Runs Open and then Read on a TiffReader for one path and reports both results with the Failure,
// so a test can tell a refusal at Open from one at Read.
constexpr auto Decode = &testing::DecodeWith<TiffReader>;

class TiffFixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TiffFixtureTest, DecodesToTheEncodersOwnReadersColours) {
  ScopedTempDir dir;
  const std::string name = GetParam();
  RasterImage image;
  const Decoding d = Decode(kFixtures + name + ".tiff", image);
  // The checks stop here when Open or Read failed, since there would be no raster to compare.
  ASSERT_EQ(d.opened, 1);
  ASSERT_EQ(d.read, 1);
  const testing::Netpbm expected = testing::ReadNetpbm(kFixtures + name + ".pnm");
  EXPECT_EQ(image.Width(), expected.width);
  EXPECT_EQ(image.Height(), expected.height);
  // Grey, bilevel, palette and RGBA fixtures alike must come out as 24-bit RGB, three bytes a
  // pixel.
  EXPECT_EQ(image.BitsPerPixel(), 24);
  EXPECT_EQ(testing::RgbOf(image), testing::RgbOf(expected));
  image.Release();
  EXPECT_TRUE(dir.Files().empty());  // the raster's store went with the Read
}

INSTANTIATE_TEST_SUITE_P(CompressionsLayoutsAndColours, TiffFixtureTest,
                         ::testing::Values("rgb-none-strips", "rgb-lzw-strips", "rgb-zip-strips",
                                           "rgb-rle-strips", "rgb-jpeg", "rgb-lzw-tiles",
                                           "rgb-netpbm", "grey8-zip", "bilevel-g4", "palette8",
                                           "rgba-associated", "one-row"),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "rgb-lzw-strips" is reported as rgb_lzw_strips.
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// Pictures libtiff converts to RGBA are read a band of strips or tiles at a time, plain pictures
// in tall strips a row at a time: each row lands where tifftopnm puts it, in the order stored (the
// writer turns them upright), also for orientations libtiff would flip, and across the seams.
TEST(TiffReaderTest, PicturesReadInBandsOrRowsHaveTifftopnmsPixels) {
  ScopedTempDir dir;
  // 1500 × 1101 is 6.6 MB of RGBA raster: two bands or more.
  const std::vector<testing::TiffShape> shapes = {
      {1500, 1101, PHOTOMETRIC_PALETTE, 1, 1, 0, ORIENTATION_BOTRIGHT},
      {1500, 1101, PHOTOMETRIC_PALETTE, 1, 367, 0, ORIENTATION_RIGHTTOP},
      {1500, 1101, PHOTOMETRIC_RGB, 4, 3, 0, ORIENTATION_LEFTBOT},
      // tifftopnm reads tiles only upright.
      {1500, 1101, PHOTOMETRIC_RGB, 4, 0, 48},
      {1500, 1101, PHOTOMETRIC_PALETTE, 1, 0, 272},
      // Strips of 9 and 13.5 MB in the picture's rows.
      {2000, 1500, PHOTOMETRIC_RGB, 3, 1500, 0, ORIENTATION_BOTRIGHT},
      {3000, 1500, PHOTOMETRIC_MINISBLACK, 1, 1500, 0},
      // One strip that needs the RGBA conversion, fed a band of rows at a time.
      {1500, 1101, PHOTOMETRIC_PALETTE, 1, 1101, 0, ORIENTATION_LEFTBOT},
      {1500, 1101, PHOTOMETRIC_RGB, 4, 1101, 0, ORIENTATION_TOPRIGHT},
      {1500, 1101, PHOTOMETRIC_RGB, 3, 1101, 0, ORIENTATION_BOTLEFT, 16}};
  for (const testing::TiffShape& shape : shapes) {
    SCOPED_TRACE(::testing::Message()
                 << shape.photometric << " " << shape.rowsPerStrip << " " << shape.tile << " "
                 << shape.orientation << " " << shape.bits);
    // Every shape writes over the same in.tiff and ref.pnm. An empty path stops the shape before
    // tifftopnm runs on a missing file.
    const std::string tiff = testing::WriteBlockTiff(shape, dir.File("in.tiff"));
    ASSERT_FALSE(tiff.empty());
    // Strip pictures get -orientraw, so tifftopnm leaves the rows as stored, as the reader does.
    // Tiled shapes get no flag and keep the default orientation. A 16-bit picture goes through
    // pamdepth 255, so the reference has 8-bit samples like the reader's output. Paths are
    // single-quoted for the shell.
    ASSERT_TRUE(testing::RunsCleanly(
        "tifftopnm -quiet " + std::string(shape.tile != 0 ? "" : "-orientraw ") + "'" + tiff + "'" +
        (shape.bits == 16 ? " | pamdepth 255" : "") + " > '" + dir.File("ref.pnm") + "'"));
    const testing::Netpbm expected = testing::ReadNetpbm(dir.File("ref.pnm"));
    RasterImage image;
    // Only Read's result matters here; Decode's other fields are used by the failure tests.
    ASSERT_EQ(Decode(tiff, image).read, 1);
    EXPECT_EQ(image.Width(), expected.width);
    EXPECT_EQ(image.Height(), expected.height);
    EXPECT_TRUE(testing::RgbOf(image) == testing::RgbOf(expected));
  }
}

TEST(TiffReaderTest, TopRowFirstAndOneRowPictures) {
  ScopedTempDir dir;
  // Each grey byte is spread to three equal bytes, so the 2 × 3 picture's six values become 18
  // bytes, top row first.
  WriteBytes(dir.File("x.tiff"), GreyTiff(2, 3, {1, 2, 3, 4, 5, 6}));
  RasterImage image;
  ASSERT_EQ(Decode(dir.File("x.tiff"), image).read, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(image.Pixels(), image.Pixels() + 18),
            (std::vector<std::uint8_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6}));

  // Orientation 4 stores the bottom row first: the rows stay as stored, and the reader says how
  // to turn them, for the writer to do.
  WriteBytes(dir.File("bottom-up.tiff"), GreyTiff(2, 3, {1, 2, 3, 4, 5, 6}, {{274, 4}}));
  RasterImage bottomUp;
  TiffReader reader;
  // The reader is driven by hand rather than through Decode, because Facts() must be asked of the
  // same reader after its Read.
  ASSERT_EQ(reader.Open(dir.File("bottom-up.tiff").c_str(), bottomUp, nullptr), 1);
  ASSERT_EQ(reader.Read(), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(bottomUp.Pixels(), bottomUp.Pixels() + 18),
            (std::vector<std::uint8_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6}));
  // 274 is TIFF's Orientation tag. Facts() passes on its value unchanged, while the pixels above
  // stay in stored order.
  EXPECT_EQ(reader.Facts().orientation, 4);

  // A picture of height 1, whose first row is also its last.
  WriteBytes(dir.File("row.tiff"), GreyTiff(3, 1, {7, 8, 9}));
  RasterImage row;
  ASSERT_EQ(Decode(dir.File("row.tiff"), row).read, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(row.Pixels(), row.Pixels() + 9),
            (std::vector<std::uint8_t>{7, 7, 7, 8, 8, 8, 9, 9, 9}));
}

// Grey tiles are read as stored and spread to colour; the right and bottom tiles are partial.
TEST(TiffReaderTest, GreyTilesComeOutAsGreyColour) {
  ScopedTempDir dir;
  // 37 × 21 in 16 × 16 tiles takes 3 tiles across and 2 down, six in all. The right-hand tiles
  // hold 5 real columns (32 to 36) and the bottom ones 5 real rows (16 to 20).
  constexpr int kWidth = 37, kHeight = 21, kTile = 16;
  // The cast wraps modulo 256: at x 36, y 20 the sum 472 becomes 216. Values repeat, but every
  // pixel is still checked against its own coordinates.
  const auto grey = [](int x, int y) { return static_cast<std::uint8_t>(x * 7 + y * 11); };
  TIFF* tiff = TIFFOpen(dir.File("tiles.tiff").c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  std::vector<std::uint8_t> tile(kTile * kTile);
  for (int top = 0; top < kHeight; top += kTile) {
    for (int left = 0; left < kWidth; left += kTile) {
      // Each tile is filled in full from the grey of its absolute coordinates, padding past the
      // right and bottom edges included. The reader must drop that padding and keep only the 37 ×
      // 21 pixels.
      for (int i = 0; i < kTile * kTile; ++i) tile[i] = grey(left + i % kTile, top + i / kTile);
      // TIFFWriteTile returns the bytes written, or -1 on failure.
      ASSERT_GE(TIFFWriteTile(tiff, tile.data(), static_cast<std::uint32_t>(left),
                              static_cast<std::uint32_t>(top), 0, 0),
                0);
    }
  }
  TIFFClose(tiff);

  RasterImage image;
  ASSERT_EQ(Decode(dir.File("tiles.tiff"), image).read, 1);
  ASSERT_EQ(image.Width(), kWidth);
  ASSERT_EQ(image.Height(), kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Pixel x of a row starts 3 × x bytes into it.
      const std::uint8_t* pixel = image.Row(y) + x * 3;
      ASSERT_EQ(std::vector<std::uint8_t>(pixel, pixel + 3),
                std::vector<std::uint8_t>(3, grey(x, y)))
          << x << "," << y;
    }
  }
}

TEST(TiffReaderTest, RefusalsAndFailedReadsNameTheirReason) {
  ScopedTempDir dir;
  // The file minus its last four bytes serves the "only strip cut short" case, which Open passes
  // and Read refuses.
  Bytes cutStrip = GreyTiff(2, 2, {1, 2, 3, 4});
  cutStrip.resize(cutStrip.size() - 4);
  // Each case gives a file, the result Open must return (0 when refused there, 1 when only Read
  // fails) and the Failure named. For "raster past 32 bits", 65536 × 16384 is 2^30 pixels, and at
  // four bytes a pixel that is 2^32 bytes, one past a 32-bit count. Magic 43 marks BigTIFF, whose
  // header is 16 bytes; only 8 are given. Offset 0xF0 (240) points past an 8-byte file.
  const testing::FailureCase cases[] = {
      {"no width", GreyTiff(2, 2, {1, 2, 3, 4}, {{256, -1}}), 0, Failure::Corrupt},
      {"no length", GreyTiff(2, 2, {1, 2, 3, 4}, {{257, -1}}), 0, Failure::Corrupt},
      {"width 0", GreyTiff(0, 2, {1, 2, 3, 4}), 0, Failure::Corrupt},
      {"length 0", GreyTiff(2, 0, {1, 2, 3, 4}), 0, Failure::Corrupt},
      {"raster past 32 bits", GreyTiff(65536, 16384, {1, 2, 3, 4}), 0, Failure::TooLarge},
      {"strip past 32 bits", GreyTiff(65507, 17, {1, 2, 3, 4}, {{259, 32773}, {277, 63489}}), 0,
       Failure::TooLarge},
      {"BigTIFF header cut short", {'I', 'I', 43, 0, 8, 0, 0, 0}, 0, Failure::Truncated},
      {"first directory past the end", {'I', 'I', 42, 0, 0xF0, 0, 0, 0}, 0, Failure::Truncated},
      {"version in the other byte order", {'M', 'M', 42, 0, 0, 0, 0, 8}, 0, Failure::NotThisFormat},
      {"empty", {}, 0, Failure::NotThisFormat},
      {"the only strip cut short", cutStrip, 1, Failure::Truncated},
      {"LogL samples that are not SGILog-coded", GreyTiff(2, 2, {1, 2, 3, 4}, {{262, 32844}}), 1,
       Failure::Unsupported},
  };
  for (const testing::FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.tiff"), c.file);
    testing::ExpectFailure<TiffReader>(dir.File("x.tiff"), c.opened, c.failure);
    // Only the input may remain: a refusal at Open or at Read leaves no store or output behind.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"x.tiff"});
  }
}

// The target needs 33 × 17 × 3 bytes, libtiff's raster 33 × 17 × 4.
// Both 33 x 17: the target takes 1,683 bytes, the RGBA raster a palette picture needs 2,244.
TEST(TiffReaderTest, NoSpaceForTheTargetOrTheRasterIsNamed) {
  ScopedTempDir dir;
  struct Case {
    rlim_t limit;
    const char* fixture;
  };
  // Each limit falls between two sizes. 1000 is below the 1,683-byte target of the RGB fixture.
  // 2000 is above the palette fixture's target but below its 2,244-byte RGBA raster, so each
  // fixture fails on a different store.
  for (const Case& c : {Case{1000, "rgb-none-strips.tiff"}, Case{2000, "palette8.tiff"}}) {
    SCOPED_TRACE(c.fixture);
    RasterImage image;
    Decoding d;
    {
      // The limit lasts only for this Decode, so the checks below run without it.
      testing::ScopedFileSizeLimit noSpace(c.limit);
      d = Decode(kFixtures + c.fixture, image);
    }
    EXPECT_EQ(d.opened, 1);
    EXPECT_EQ(d.read, 0);
    EXPECT_EQ(d.failure, Failure::NoSpaceForStore);
    // Empty, not even the input, since the fixtures are read from the fixture folder.
    EXPECT_TRUE(dir.Files().empty());
  }
}

TEST(TiffReaderTest, StripsThatCannotBeReadFailTheConversion) {
  ScopedTempDir dir;
  // Eight bytes are cut from a 16-byte picture written with a last argument of 2, which the case
  // names a later strip going missing.
  Bytes laterStripMissing = GreyTiff(4, 4, Bytes(16, 200), {}, 2);
  laterStripMissing.resize(laterStripMissing.size() - 8);
  // The second strip's stored block lengths no longer agree.
  Bytes damaged = DeflateTiff();
  damaged[damaged.size() - 38] ^= 0xFF;
  struct Case {
    const char* what;
    Bytes file;
    Failure failure;
  };
  for (const Case& c : {Case{"a later strip missing", laterStripMissing, Failure::Truncated},
                        Case{"a damaged Deflate strip", damaged, Failure::Corrupt}}) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.tiff"), c.file);
    // Both files pass Open (1) and fail during Read.
    testing::ExpectFailure<TiffReader>(dir.File("x.tiff"), 1, c.failure);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"x.tiff"});
  }
}

// A header may claim far more picture than its strips could decode to; it is
// refused at once, before any store is made.
TEST(TiffReaderTest, HugePicturesInTinyFilesAreRefusedAtOnce) {
  ScopedTempDir dir;
  // Width and length 32767 at 8 bits, uncompressed, one sample: about 1 GiB of pixels, far beyond
  // the few bytes each file holds.
  const TiffFields big = {{256, {32767}}, {257, {32767}}, {258, {8}}, {259, {1}}, {262, {1}}};
  TiffFields rawRows = big;
  rawRows[278] = {1};
  TiffFields deflateStrips = big;
  deflateStrips[259] = {8};
  deflateStrips[278] = {64};
  // Each plane's tile is 2 GiB; libtiff would hold all three at once.
  const TiffFields separatePlanes = {{256, {16}}, {257, {16}},    {258, {16}},
                                     {259, {1}},  {262, {2}},     {277, {3}},
                                     {284, {2}},  {322, {32768}}, {323, {32768}}};
  // With one row a strip, each row needs 32,767 bytes but gets 100, so 32767 strips total
  // 3,276,700 bytes. At 64 rows a strip, 32767 rows round up to 512 strips, 51,200 bytes in all.
  // Three 2 GiB tiles make 6 GiB, refused at Open.
  const testing::FailureCase cases[] = {
      {"32767 strips past the end of the file", GreyTiff(32767, 32767, Bytes(100, 1), {}, 1), 1,
       Failure::Truncated},
      {"32767 uncompressed strips of 100 bytes",
       Tiff(rawRows, 273, 279, std::vector<std::uint32_t>(32767, 100), Bytes(3276700, 1)), 1,
       Failure::Truncated},
      {"Deflate strips of 64 rows in 100 bytes",
       Tiff(deflateStrips, 273, 279, std::vector<std::uint32_t>(512, 100), Bytes(51200, 1)), 1,
       Failure::Truncated},
      {"separate planes whose tiles together pass 4 GiB",
       Tiff(separatePlanes, 324, 325, {1, 1, 1}, {1, 2, 3}), 0, Failure::TooLarge},
  };
  for (const testing::FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.tiff"), c.file);
    const auto start = std::chrono::steady_clock::now();
    testing::ExpectFailure<TiffReader>(dir.File("x.tiff"), c.opened, c.failure);
    // The two-second bound is what makes "at once" testable: the refusal must come without working
    // through the picture's rows.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"x.tiff"});
  }
}

TEST(TiffReaderTest, NoCutOfADeflateTiffConverts) {
  ScopedTempDir dir;
  // The whole file must convert first, so any later failure comes from the cut. x.jpg is then
  // removed, leaving only x.tiff for the listings in the loop.
  const Bytes whole = DeflateTiff();
  WriteBytes(dir.File("x.tiff"), whole);
  ASSERT_EQ(ConvertToJpegWithReason(dir.File("x.tiff").c_str(), dir.File("x.jpg").c_str(),
                                    kApplicationSettings)
                .result,
            kSucceeded);
  std::filesystem::remove(dir.File("x.jpg"));
  // Every prefix is tried, n being its length, from 0 bytes up to one short of the whole; none may
  // convert.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    WriteBytes(dir.File("x.tiff"),
               Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_NE(ConvertToJpegWithReason(dir.File("x.tiff").c_str(), dir.File("x.jpg").c_str(),
                                      kApplicationSettings)
                  .result,
              kSucceeded);
    // ASSERT stops the loop at the first prefix that leaves a file behind, before that file can
    // affect the next prefix.
    ASSERT_EQ(dir.Files(), std::vector<std::string>{"x.tiff"});
  }
}

}  // namespace
}  // namespace dropshrink
