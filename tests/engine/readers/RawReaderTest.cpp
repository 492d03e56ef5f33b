#include "engine/readers/RawReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ReaderChain.h"
#include "tests/support/CjpegReference.h"
#include "tests/support/Decode.h"
#include "tests/support/DngFiles.h"
#include "tests/support/Files.h"
#include "tests/support/LibtiffFiles.h"
#include "tests/support/Netpbm.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::DngShape;
using testing::ReadBytes;
using testing::RunsCleanly;
using testing::ScopedTempDir;
using testing::WriteBayerDng;
using testing::WriteBytes;

// LibRaw's own converter on `dng`, unturned: camera white balance, sRGB, 8 bits, the default
// demosaic, and half size when asked.
testing::Netpbm DcrawEmu(const ScopedTempDir& dir, const std::string& dng, bool halfSize) {
  const std::string ppm = dir.File("reference.ppm");
  const std::string command = std::string("dcraw_emu -w -o 1 -t 0 ") + (halfSize ? "-h " : "") +
                              "-Z '" + ppm + "' '" + dng + "' 2>/dev/null";
  if (!RunsCleanly(command)) return {};
  return testing::ReadNetpbm(ppm);
}

std::vector<std::uint8_t> Pixels(const RasterImage& image) {
  std::vector<std::uint8_t> pixels;
  for (int row = 0; row < image.Height(); ++row) {
    const std::uint8_t* at = image.Row(row);
    pixels.insert(pixels.end(), at, at + static_cast<std::size_t>(image.Width()) * 3);
  }
  return pixels;
}

// Sets a 4-byte field of the first directory's entry for `tag` in a little-endian TIFF: the value
// of a single SHORT or LONG.
void PatchTag(std::vector<unsigned char>& file, std::uint16_t tag, std::uint32_t value, int bytes) {
  std::uint32_t directory = 0;
  std::memcpy(&directory, file.data() + 4, 4);
  std::uint16_t entries = 0;
  std::memcpy(&entries, file.data() + directory, 2);
  for (std::uint32_t i = 0; i < entries; ++i) {
    unsigned char* entry = file.data() + directory + 2 + 12 * i;
    std::uint16_t found = 0;
    std::memcpy(&found, entry, 2);
    if (found == tag) std::memcpy(entry + 8, &value, static_cast<std::size_t>(bytes));
  }
}

// Through the chain, orientations and odd sizes (LibRaw takes no side under 22): the pixels
// LibRaw's converter develops, left as the sensor holds them, with the file's orientation for the
// pipeline to apply.
TEST(RawReaderTest, DevelopsAsLibRawsConverterWithTheFilesOrientation) {
  const DngShape shapes[] = {
      {.width = 32, .height = 24, .orientation = 1}, {.width = 33, .height = 23, .orientation = 6},
      {.width = 30, .height = 22, .orientation = 8}, {.width = 26, .height = 25, .orientation = 3},
      {.width = 28, .height = 22, .orientation = 2}, {.width = 24, .height = 30, .orientation = 5},
  };
  for (const DngShape& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height) +
                 ", orientation " + std::to_string(shape.orientation));
    const ScopedTempDir dir;
    const std::string dng = WriteBayerDng(shape, dir.File("picture.dng"));
    ASSERT_FALSE(dng.empty());
    const testing::Netpbm expected = DcrawEmu(dir, dng, false);
    ASSERT_EQ(expected.channels, 3);
    RasterImage image;
    PictureFacts facts;
    const ConversionOutcome outcome = ReadImageFileWithReason(dng.c_str(), image, facts);
    ASSERT_EQ(outcome.result, kSucceeded) << Describe(outcome.reason);
    EXPECT_EQ(image.Width(), expected.width);
    EXPECT_EQ(image.Height(), expected.height);
    EXPECT_EQ(Pixels(image), expected.pixels);
    EXPECT_EQ(facts.orientation, shape.orientation);
  }
}

// Half size only when the picture is written at most half its size: it is then LibRaw's half-size
// develop, and the size to write at is the one fitted from the whole picture.
TEST(RawReaderTest, DevelopsAtHalfSizeOnlyForAFitOfAtMostHalf) {
  const ScopedTempDir dir;
  const std::string dng =
      WriteBayerDng({.width = 40, .height = 24, .orientation = 6}, dir.File("turned.dng"));
  ASSERT_FALSE(dng.empty());
  struct Case {
    PixelSize box;
    bool halfSize;
    PixelSize fitted;
  };
  // Turned upright the picture is 24 x 40.
  const Case cases[] = {{{12, 20}, true, {20, 12}},
                        {{6, 100}, true, {10, 6}},
                        {{13, 100}, false, {}},
                        {{100, 100}, false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.box.width) + " x " + std::to_string(c.box.height));
    const testing::Netpbm expected = DcrawEmu(dir, dng, c.halfSize);
    ASSERT_EQ(expected.channels, 3);
    RawReader reader;
    reader.FitInto(c.box);
    RasterImage image;
    ASSERT_EQ(reader.Open(dng.c_str(), image, nullptr), 1);
    ASSERT_EQ(reader.Read(), 1) << Describe(reader.LastReason());
    EXPECT_EQ(image.Width(), expected.width);
    EXPECT_EQ(image.Height(), expected.height);
    EXPECT_EQ(Pixels(image), expected.pixels);
    EXPECT_EQ(reader.Facts().fitted, c.fitted);
  }
}

// Each ends the file with its reason and leaves the next file to be read.
TEST(RawReaderTest, BadFilesEndWithTheirReason) {
  const ScopedTempDir dir;
  const std::string dng = WriteBayerDng({}, dir.File("good.dng"));
  ASSERT_FALSE(dng.empty());
  const std::vector<unsigned char> good = ReadBytes(dng);

  // The sensor data begins 100 bytes before the file ends: the file as cut short.
  std::vector<unsigned char> late = good;
  PatchTag(late, 273, static_cast<std::uint32_t>(late.size() - 100), 4);
  WriteBytes(dir.File("cut.dng"), late);
  // A header of 40000 x 30000: its develop would need gigabytes.
  std::vector<unsigned char> huge = good;
  PatchTag(huge, 256, 40000, 2);
  PatchTag(huge, 257, 30000, 2);
  WriteBytes(dir.File("huge.dng"), huge);
  const std::vector<unsigned char> text = {'n', 'o', 't', ' ', 'a', ' ', 'r', 'a', 'w', '\n'};
  WriteBytes(dir.File("text.NEF"), text);
  WriteBytes(dir.File("text.dat"), text);

  struct Case {
    const char* name;
    Failure failure;
  };
  const Case cases[] = {{"cut.dng", Failure::Truncated},
                        {"huge.dng", Failure::TooLarge},
                        {"text.NEF", Failure::NotRawFile},
                        {"text.dat", Failure::NotThisFormat}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterImage image;
    const ConversionOutcome outcome = ReadImageFileWithReason(dir.File(c.name).c_str(), image);
    EXPECT_EQ(outcome.result, kSourceUnreadable);
    EXPECT_EQ(outcome.reason.failure, c.failure) << Describe(outcome.reason);
    EXPECT_EQ(image.Width(), 0);
  }
  EXPECT_EQ(Describe({.failure = Failure::NotRawFile}), "not a RAW file LibRaw reads");
  RasterImage image;
  EXPECT_EQ(ReadImageFileWithReason(dng.c_str(), image).result, kSucceeded);
}

// A plain TIFF is the TIFF reader's: LibRaw does not take it for a RAW.
TEST(RawReaderTest, LeavesAPlainTiffToTheTiffReader) {
  const ScopedTempDir dir;
  const std::string tiff = testing::WriteBlockTiff({.width = 64,
                                                    .height = 48,
                                                    .photometric = PHOTOMETRIC_RGB,
                                                    .samples = 3,
                                                    .rowsPerStrip = 16,
                                                    .tile = 0},
                                                   dir.File("plain.tif"));
  ASSERT_FALSE(tiff.empty());
  RasterImage image;
  const testing::Decoding raw = testing::DecodeWith<RawReader>(tiff, image);
  EXPECT_EQ(raw.opened, 0);
  EXPECT_EQ(raw.failure, Failure::NotThisFormat);
  EXPECT_EQ(ReadImageFileWithReason(tiff.c_str(), image).result, kSucceeded);
}

// On the smallest budget, a 50-megapixel camera's develop fits whole; a 150-megapixel back's only
// at half size.
TEST(RawReaderTest, LargeSensorsFitTheBudgetAsTheyShould) {
  const RawHeader fifty{.rawWidth = 8768, .rawHeight = 5792, .width = 8688, .height = 5792};
  EXPECT_LE(DevelopPeakBytes(fifty, false), kLeastDevelopBudgetBytes);
  const RawHeader back{.rawWidth = 14204, .rawHeight = 10652, .width = 14204, .height = 10652};
  EXPECT_GT(DevelopPeakBytes(back, false), kLeastDevelopBudgetBytes);
  EXPECT_LE(DevelopPeakBytes(back, true), kLeastDevelopBudgetBytes);
}

}  // namespace
}  // namespace dropshrink
