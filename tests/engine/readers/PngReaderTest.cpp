/*
 * Tests the PNG reader built on libpng. Fixtures of every colour type and depth are compared with
 * their encoder's PNM, and display gamma correction is checked with and without sRGB. Rounding of
 * 16-bit samples to 8 bits is checked against netpbm, and damaged, cut, oversized or over-long
 * input must fail with a named reason. Files are fixtures or fixtures edited in place, using
 * PngChunks helpers to find chunks and FixPngCrc to make a changed chunk's CRC right again.
 * Several tests run netpbm tools or cjpeg through the shell, and many check that nothing is left
 * beside the input.
 */
#include "engine/readers/PngReader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/ConversionCommand.h"
#include "tests/support/CjpegReference.h"
#include "tests/support/Colours.h"
#include "tests/support/Decode.h"
#include "tests/support/ExpectConvertsLikeCjpeg.h"
#include "tests/support/ExpectFailure.h"
#include "tests/support/Files.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/Netpbm.h"
#include "tests/support/PngChunks.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/SixteenBitPng.h"
#include "tests/support/UniformGreyPng.h"

namespace dropshrink {
namespace {

using testing::BigEndianU32At;
using testing::Bytes;
using testing::FixPngCrc;
using testing::kPngHeaderChunkAt;
using testing::PngChunkAt;
using testing::PutU32BigEndian;
using testing::ReadBytes;
using testing::ScopedTempDir;
using testing::WriteBytes;

const std::string kFixtures = std::string(DROPSHRINK_FIXTURES) + "/png/";

using testing::Decoding;
// A pointer to the helper's PngReader instantiation; the Decoding it returns also carries the
// image kind.
constexpr auto Decode = &testing::DecodeWith<PngReader>;

// `type` is four letters.
Bytes WithChunkAfterHeader(const Bytes& png, const char* type, const Bytes& data) {
  // A chunk is a 4-byte big-endian length, the type, the data and a 4-byte CRC. The CRC starts as
  // zeros, and FixPngCrc computes it over the chunk at offset 0.
  Bytes chunk = {0, 0, 0, 0};
  PutU32BigEndian(chunk, 0, static_cast<std::uint32_t>(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  chunk.insert(chunk.end(), 4, 0);
  FixPngCrc(chunk, 0);
  Bytes file = png;
  // The header chunk ends 12 bytes (length, type and CRC) past its data length from where it
  // starts. The new chunk therefore goes right after it, ahead of every other chunk.
  const std::size_t afterHeader = kPngHeaderChunkAt + 12 + BigEndianU32At(png, kPngHeaderChunkAt);
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(afterHeader), chunk.begin(), chunk.end());
  return file;
}

// getrusage's ru_maxrss is the process's peak, so it never falls; the difference between two calls
// measures how far the peak rose between them.
long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Each case gives a fixture's expected kind and bits per pixel. Grey pictures of any depth, even
// with alpha or tRNS, come out at 8 bits; RGB comes out at 24 bits and RGB with alpha at 32.
struct Fixture {
  const char* name;
  ImageKind kind;
  int bits;
};

class PngFixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(PngFixtureTest, DecodesToTheEncodersOwnReadersColours) {
  ScopedTempDir dir;
  const Fixture& f = GetParam();
  RasterImage image;
  const Decoding d = Decode(kFixtures + f.name + ".png", image);
  ASSERT_EQ(d.opened, 1);
  ASSERT_EQ(d.read, 1);
  EXPECT_EQ(d.kind, f.kind);
  EXPECT_EQ(image.BitsPerPixel(), f.bits);
  // Only palette pictures keep a palette in the image.
  EXPECT_EQ(image.PaletteEntries() > 0, f.kind == kKindPngPalette);
  const testing::Netpbm expected = testing::ReadNetpbm(kFixtures + f.name + ".pnm");
  EXPECT_EQ(image.Width(), expected.width);
  EXPECT_EQ(image.Height(), expected.height);
  EXPECT_EQ(testing::RgbOf(image), testing::RgbOf(expected));
}

INSTANTIATE_TEST_SUITE_P(
    EveryColourTypeAndDepth, PngFixtureTest,
    ::testing::Values(
        Fixture{"grey1", kKindPngGrey, 8}, Fixture{"grey2", kKindPngGrey, 8},
        Fixture{"grey4", kKindPngGrey, 8}, Fixture{"grey8-netpbm", kKindPngGrey, 8},
        Fixture{"grey8-alpha", kKindPngGrey, 8}, Fixture{"grey2-trns", kKindPngGrey, 8},
        Fixture{"rgb8", kKindPngRgb, 24}, Fixture{"rgb8-interlaced", kKindPngRgb, 24},
        Fixture{"rgba8", kKindPngRgbAlpha, 32}, Fixture{"one-row", kKindPngRgb, 24},
        Fixture{"one-column", kKindPngRgb, 24}, Fixture{"palette1", kKindPngPalette, 8},
        Fixture{"palette2", kKindPngPalette, 8}, Fixture{"palette4", kKindPngPalette, 8},
        Fixture{"palette8", kKindPngPalette, 8}, Fixture{"palette8-interlaced", kKindPngPalette, 8},
        Fixture{"palette-trns", kKindPngPalette, 8}, Fixture{"palette-gamma1", kKindPngPalette, 8}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in parameter names, so the hyphens in
      // the fixture names become underscores.
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST(PngReaderTest, AlphaComesFirstInThirtyTwoBitPixels) {
  ScopedTempDir dir;
  RasterImage image;
  ASSERT_EQ(Decode(kFixtures + "rgba8.png", image).read, 1);
  const testing::Netpbm alpha = testing::ReadNetpbm(kFixtures + "rgba8.alpha.pgm");
  ASSERT_EQ(alpha.pixels.size(), static_cast<std::size_t>(image.Width() * image.Height()));
  for (std::size_t i = 0; i < alpha.pixels.size(); ++i) {
    // Alpha is the first of each pixel's four bytes and matches the fixture's separate alpha PGM.
    EXPECT_EQ(image.Pixels()[4 * i], alpha.pixels[i]) << "pixel " << i;
  }
}

TEST(PngReaderTest, GammaOneIsCorrectedForTheDisplay) {
  ScopedTempDir dir;
  RasterImage image;
  ASSERT_EQ(Decode(kFixtures + "grey8-gamma1.png", image).read, 1);
  const testing::Netpbm stored = testing::ReadNetpbm(kFixtures + "grey8-gamma1.pnm");
  ASSERT_EQ(stored.pixels.size(), image.PixelBytes());
  int changed = 0;
  for (std::size_t i = 0; i < stored.pixels.size(); ++i) {
    // File gamma 1.0 on a 2.2 display: out = 255 × (in / 255) ^ (1 / 2.2).
    const double expected = 255.0 * std::pow(stored.pixels[i] / 255.0, 1.0 / 2.2);
    EXPECT_NEAR(image.Pixels()[i], expected, 1.0) << "pixel " << i;
    changed += image.Pixels()[i] != stored.pixels[i];
  }
  // At least one pixel must differ from its stored value, so the test cannot pass when no
  // correction is made.
  EXPECT_GT(changed, 0);
}

// The gamma comes before the rounding to 8 bits, so the 16-bit samples are corrected, not their
// rounded values: the dark ones would otherwise land far off.
TEST(PngReaderTest, SixteenBitGammaOneIsCorrectedForTheDisplay) {
  ScopedTempDir dir;
  // gAMA holds the gamma times 100000, big-endian; 0x000186A0 is 100000, a gamma of 1.0.
  const Bytes gammaOne = {0x00, 0x01, 0x86, 0xA0};
  WriteBytes(
      dir.File("x.png"),
      WithChunkAfterHeader(testing::SixteenBitPng(PNG_COLOR_TYPE_GRAY, false), "gAMA", gammaOne));
  // netpbm applies its own correction for a 2.2 display and then reduces to 8 bits; the reader
  // must match the result within 1.
  ASSERT_TRUE(testing::RunsCleanly("pngtopnm -gamma 2.2 '" + dir.File("x.png") +
                                   "' | pnmdepth 255 > '" + dir.File("netpbm.pgm") + "'"));
  const testing::Netpbm expected = testing::ReadNetpbm(dir.File("netpbm.pgm"));
  RasterImage image;
  ASSERT_EQ(Decode(dir.File("x.png"), image).read, 1);
  ASSERT_EQ(expected.pixels.size(), image.PixelBytes());
  for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
    EXPECT_NEAR(image.Pixels()[i], expected.pixels[i], 1) << "pixel " << i;
  }
}

// gAMA 1.0 would brighten these pictures on the 2.2 display; the sRGB curve's gamma must not.
TEST(PngReaderTest, SrgbAndGammaOfTheSrgbCurveLeaveStoredPixelsUnchanged) {
  ScopedTempDir dir;
  const Bytes grey = ReadBytes(kFixtures + "grey8-netpbm.png");
  const Bytes rgb = ReadBytes(kFixtures + "rgb8.png");
  const Bytes greyGammaOne = ReadBytes(kFixtures + "grey8-gamma1.png");
  // 45455 in gAMA's units, the 0.45455 of the sRGB curve.
  const Bytes gamma045455 = {0x00, 0x00, 0xB1, 0x8F};
  // The sRGB chunk's single byte is its rendering intent, and 0 is perceptual.
  const Bytes perceptual = {0};
  struct Case {
    const char* what;
    Bytes file;
    const char* stored;
  };
  // Inserting right after the header puts the sRGB chunk ahead of grey8-gamma1's own gAMA 1.0. The
  // pixels are then expected to equal grey8-netpbm.pnm, with no correction.
  const Case cases[] = {
      {"grey with sRGB", WithChunkAfterHeader(grey, "sRGB", perceptual), "grey8-netpbm.pnm"},
      {"grey with gAMA 0.45455", WithChunkAfterHeader(grey, "gAMA", gamma045455),
       "grey8-netpbm.pnm"},
      {"RGB with sRGB", WithChunkAfterHeader(rgb, "sRGB", perceptual), "rgb8.pnm"},
      {"sRGB before a gAMA 1.0", WithChunkAfterHeader(greyGammaOne, "sRGB", perceptual),
       "grey8-netpbm.pnm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.png"), c.file);
    RasterImage image;
    // libpng warns of the gAMA that disagrees with sRGB; the program writes no log.
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(Decode(dir.File("x.png"), image).read, 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::RgbOf(image), testing::RgbOf(testing::ReadNetpbm(kFixtures + c.stored)));
  }
}

TEST(PngReaderTest, RefusedFilesAndDamagedDataNameTheirReason) {
  ScopedTempDir dir;
  const Bytes png = ReadBytes(kFixtures + "rgb8.png");
  Bytes textTransfer = png;
  textTransfer[4] = '\n';  // "\r\n" became "\n"
  Bytes badHeaderCrc = png;
  // Byte 8 of the chunk is the first byte of the width; it is flipped without fixing the CRC, so
  // the header's CRC fails.
  badHeaderCrc[kPngHeaderChunkAt + 8] ^= 1;
  Bytes tooWide = png;
  // 1000001 is one past libpng's default width limit of 1000000. The CRC is fixed, so only the
  // width is wrong.
  PutU32BigEndian(tooWide, kPngHeaderChunkAt + 8, 1000001);
  FixPngCrc(tooWide, kPngHeaderChunkAt);
  Bytes zeroWidth = png;
  PutU32BigEndian(zeroWidth, kPngHeaderChunkAt + 8, 0);
  FixPngCrc(zeroWidth, kPngHeaderChunkAt);
  const std::size_t idat = PngChunkAt(png, "IDAT");
  // Confirms that the bytes changed below lie inside the file. idat + 8 is where the chunk's data
  // begins, with the zlib header.
  ASSERT_LT(idat + 12, png.size());
  Bytes badDataCrc = png;
  // The third data byte changes while the CRC is left as it was.
  badDataCrc[idat + 10] ^= 0x40;
  // The zlib header's compression method is no longer deflate; the chunk's CRC still holds.
  Bytes badDeflate = png;
  badDeflate[idat + 8] = 0x0F;
  FixPngCrc(badDeflate, idat);
  // The opened column says which step fails: problems in the signature or header fail Open, while
  // problems in the image data fail Read after Open succeeds. An empty file counts as another
  // format, but the 8-byte signature alone is Truncated.
  const testing::FailureCase cases[] = {
      {"signature only", {png.begin(), png.begin() + 8}, 0, Failure::Truncated},
      {"not PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, 0, Failure::NotThisFormat},
      {"empty", {}, 0, Failure::NotThisFormat},
      {"signature damaged by a text transfer", textTransfer, 0, Failure::Corrupt},
      {"header CRC wrong", badHeaderCrc, 0, Failure::Corrupt},
      {"width 0", zeroWidth, 0, Failure::Corrupt},
      {"wider than libpng's limit", tooWide, 0, Failure::TooLarge},
      {"cut inside the image data", {png.begin(), png.begin() + idat + 20}, 1, Failure::Truncated},
      {"image data CRC wrong", badDataCrc, 1, Failure::Corrupt},
      {"not deflate data", badDeflate, 1, Failure::Corrupt},
  };
  for (const testing::FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.png"), c.file);
    testing::ExpectFailure<PngReader>(dir.File("x.png"), c.opened, c.failure);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"x.png"});
  }
}

// Judged by netpbm: pngtopnm drops the alpha as the reader does, pnmdepth 255 rounds each sample
// to v × 255 / 65535 as libpng's png_set_scale_16 does, and ppmtoppm makes grey colour, as the
// program writes colour files; cjpeg then encodes those pixels.
TEST(PngReaderTest, SixteenBitSamplesAreRoundedAsNetpbmRoundsThem) {
  ScopedTempDir dir;
  struct Case {
    const char* what;
    Bytes file;
    ImageKind kind;
    int bits;
  };
  const Case cases[] = {
      {"grey", testing::SixteenBitPng(PNG_COLOR_TYPE_GRAY, false), kKindPngGrey, 8},
      {"grey with alpha", testing::SixteenBitPng(PNG_COLOR_TYPE_GRAY_ALPHA, false), kKindPngGrey,
       8},
      {"RGB", testing::SixteenBitPng(PNG_COLOR_TYPE_RGB, false), kKindPngRgb, 24},
      {"RGB with alpha", testing::SixteenBitPng(PNG_COLOR_TYPE_RGB_ALPHA, false), kKindPngRgbAlpha,
       32},
      {"interlaced grey with alpha", testing::SixteenBitPng(PNG_COLOR_TYPE_GRAY_ALPHA, true),
       kKindPngGrey, 8},
      {"interlaced RGB with alpha", testing::SixteenBitPng(PNG_COLOR_TYPE_RGB_ALPHA, true),
       kKindPngRgbAlpha, 32},
      {"one column", testing::SixteenBitPng(PNG_COLOR_TYPE_RGB, true, 1, 9), kKindPngRgb, 24},
      {"grey16 fixture", ReadBytes(kFixtures + "grey16.png"), kKindPngGrey, 8},
      {"rgb16 fixture", ReadBytes(kFixtures + "rgb16.png"), kKindPngRgb, 24},
  };
  const std::string png = dir.File("x.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(png, c.file);
    ASSERT_TRUE(testing::RunsCleanly("pngtopnm '" + png + "' | pnmdepth 255 | ppmtoppm > '" +
                                     dir.File("netpbm.ppm") + "'"));
    const testing::Netpbm expected = testing::ReadNetpbm(dir.File("netpbm.ppm"));
    RasterImage image;
    const Decoding d = Decode(png, image);
    ASSERT_EQ(d.read, 1);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(image.BitsPerPixel(), c.bits);
    EXPECT_EQ(image.Width(), expected.width);
    EXPECT_EQ(image.Height(), expected.height);
    EXPECT_EQ(testing::RgbOf(image), testing::RgbOf(expected));
    // For RGB with alpha, alpha also comes first in each 4-byte pixel and must match netpbm's
    // alpha scaled to 8 bits the same way.
    if (c.bits == 32) {
      ASSERT_TRUE(testing::RunsCleanly("pngtopnm -alpha '" + png + "' | pnmdepth 255 > '" +
                                       dir.File("alpha.pgm") + "'"));
      std::vector<std::uint8_t> alphaFirst;
      for (std::size_t i = 0; i < image.PixelBytes(); i += 4) {
        alphaFirst.push_back(image.Pixels()[i]);
      }
      EXPECT_EQ(alphaFirst, testing::ReadNetpbm(dir.File("alpha.pgm")).pixels);
    }
    testing::ExpectConvertsLikeCjpeg(png, expected, dir);
  }
}

// Every byte of every chunk's type and data turned over, the chunk's CRC made right again so that
// libpng reads on: a damaged header, a damaged deflate stream, rows that inflate short or long.
TEST(PngReaderTest, DamagedSixteenBitFilesFailCleanlyOrConvert) {
  ScopedTempDir dir;
  const std::string png = dir.File("x.png");
  const std::string jpeg = dir.File("x.jpg");
  for (const int colourType : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                               PNG_COLOR_TYPE_RGB_ALPHA}) {
    // Each picture is 9 × 7, and only the RGB with alpha case is interlaced.
    const Bytes whole =
        testing::SixteenBitPng(colourType, colourType == PNG_COLOR_TYPE_RGB_ALPHA, 9, 7);
    // Walks the chunks from the header onward. Each chunk takes 12 bytes beyond its data length,
    // and the loop ends when fewer than 12 bytes remain.
    for (std::size_t chunk = kPngHeaderChunkAt; chunk + 12 <= whole.size();
         chunk += 12 + BigEndianU32At(whole, chunk)) {
      // Covers every byte of the type and data, from chunk + 4 up to the CRC at chunk + 8 +
      // length.
      for (std::size_t at = chunk + 4; at < chunk + 8 + BigEndianU32At(whole, chunk); ++at) {
        SCOPED_TRACE("colour type " + std::to_string(colourType) + ", byte " + std::to_string(at));
        Bytes damaged = whole;
        damaged[at] ^= 0xFF;
        // With the CRC made right, libpng cannot reject the chunk by its checksum and has to meet
        // the damaged content itself.
        FixPngCrc(damaged, chunk);
        WriteBytes(png, damaged);
        const int result =
            ConvertToJpegWithReason(png.c_str(), jpeg.c_str(), kApplicationSettings).result;
        EXPECT_TRUE(result == kSucceeded || result == kSourceUnreadable) << result;
        // A converted JPEG is removed so that the directory check holds for both outcomes; a
        // failure must leave no output at all.
        if (result == kSucceeded) std::filesystem::remove(jpeg);
        ASSERT_EQ(dir.Files(), std::vector<std::string>{"x.png"});
      }
    }
  }
}

// A header may claim far more picture than its file could inflate to; it is
// refused at once, before any store is made.
TEST(PngReaderTest, HugePicturesInTinyFilesAreRefusedAtOnce) {
  ScopedTempDir dir;
  struct Case {
    const char* what;
    const char* fixture;
    std::uint32_t width;
    std::uint32_t height;
  };
  // WithPngSize rewrites the header's size over a small fixture's data. A 65535-square 8-bit grey
  // picture claims about 4.3 GB of pixels, and a width of 1000000 is at, not past, libpng's
  // default limit. Open accepts each claim, and the read fails as Truncated.
  for (const Case& c : {Case{"grey, 65535 square", "grey8-netpbm.png", 65535, 65535},
                        Case{"1-bit grey, 65535 square", "grey1.png", 65535, 65535},
                        Case{"16-bit RGB, 65535 square", "rgb16.png", 65535, 65535},
                        Case{"RGB, a million by 4000", "rgb8.png", 1000000, 4000}}) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.png"),
               testing::WithPngSize(ReadBytes(kFixtures + c.fixture), c.width, c.height));
    const auto start = std::chrono::steady_clock::now();
    testing::ExpectFailure<PngReader>(dir.File("x.png"), 1, Failure::Truncated);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"x.png"});
  }
}

TEST(PngReaderTest, TheMostCompressiblePictureStillConverts) {
  ScopedTempDir dir;
  WriteBytes(dir.File("x.png"), testing::UniformGreyPng(3000));
  // Asserts that the picture's 9000000 pixels outnumber its file's bytes more than 1000 times, so
  // a file that compressible must still convert.
  ASSERT_GT(std::uint64_t{3000} * 3000, ReadBytes(dir.File("x.png")).size() * 1000);
  EXPECT_EQ(ConvertToJpegWithReason(dir.File("x.png").c_str(), dir.File("x.jpg").c_str(),
                                    kApplicationSettings)
                .result,
            kSucceeded);
}

TEST(PngReaderTest, NoCutIntoTheImageDataConverts) {
  ScopedTempDir dir;
  const Bytes whole = ReadBytes(kFixtures + "rgb8.png");
  const std::size_t dataEnd = PngChunkAt(whole, "IEND");
  // Tries every prefix of the file, from empty to whole.
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    SCOPED_TRACE(n);
    WriteBytes(dir.File("x.png"),
               Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
    const int result = ConvertToJpegWithReason(dir.File("x.png").c_str(), dir.File("x.jpg").c_str(),
                                               kApplicationSettings)
                           .result;
    // Any cut before IEND starts must fail, and the whole file must succeed. Cuts inside IEND may
    // go either way.
    if (n < dataEnd) {
      EXPECT_NE(result, kSucceeded);
    } else if (n == whole.size()) {
      EXPECT_EQ(result, kSucceeded);
    }
    if (result == kSucceeded) std::filesystem::remove(dir.File("x.jpg"));
    ASSERT_EQ(dir.Files(), std::vector<std::string>{"x.png"});
  }
}

TEST(PngReaderTest, NoSpaceForThePixelStoreIsNamed) {
  ScopedTempDir dir;
  RasterImage image;
  Decoding d;
  {
    testing::ScopedFileSizeLimit limit(64);  // the pixels need 105 bytes
    d = Decode(kFixtures + "rgb8.png", image);
  }
  EXPECT_EQ(d.opened, 1);
  EXPECT_EQ(d.read, 0);
  EXPECT_EQ(d.failure, Failure::NoSpaceForStore);
  // The fixture lies outside the directory, so the directory must stay empty.
  EXPECT_TRUE(dir.Files().empty());
}

TEST(PngReaderTest, AChunkLengthClaimingGigabytesIsNotAllocated) {
  ScopedTempDir dir;
  Bytes png = ReadBytes(kFixtures + "rgb8.png");
  // A text chunk after the image data whose length field says 1.4 GB, and then
  // the file ends.
  png.resize(PngChunkAt(png, "IEND"));
  png.insert(png.end(), {0x55, 0x00, 0x00, 0x25, 't', 'E', 'X', 't', 'd', 'a', 't', 'e'});
  WriteBytes(dir.File("long-text.png"), png);
  const long before = PeakResidentKilobytes();
  RasterImage image;
  // The claim comes after the image data, so Open succeeds. The file ends right after the claim,
  // and Read fails as Truncated.
  const Decoding d = Decode(dir.File("long-text.png"), image);
  EXPECT_EQ(d.opened, 1);
  EXPECT_EQ(d.read, 0);
  EXPECT_EQ(d.failure, Failure::Truncated);
  // The peak may rise by less than 256 × 1024 of PeakResidentKilobytes' units, far below the
  // length the chunk claims.
  EXPECT_LT(PeakResidentKilobytes() - before, 256 * 1024);
}

}  // namespace
}  // namespace dropshrink
