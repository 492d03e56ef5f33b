// A large picture is worked through its store's moving window: rows written and read in order
// keep only the window's bytes in memory, never the picture's, and every byte stays what was
// written. Memory is read from the kernel's account of the store files' mappings (their Rss in
// /proc/self/smaps) at the progress reports, so what is checked is the structure: how much of the
// stores is mapped in at once, not how long anything takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <stb_image_resize.h>
#include <tiffio.h>

#include "engine/MappedStore.h"
#include "engine/RasterImage.h"
#include "engine/Resample.h"
#include "engine/jpeg/JpegCodec.h"
#include "engine/readers/PcxReader.h"
#include "engine/readers/PngReader.h"
#include "engine/readers/TiffReader.h"
#include "engine/readers/WebpReader.h"
#include "tests/support/CjpegReference.h"
#include "tests/support/Files.h"
#include "tests/support/JpegFiles.h"
#include "tests/support/LibtiffFiles.h"
#include "tests/support/Netpbm.h"
#include "tests/support/PcxFiles.h"
#include "tests/support/PhotoLike.h"
#include "tests/support/PngOfRows.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::ScopedTempDir;

constexpr std::uint64_t kMiB = 1 << 20;
// Pages a reader readies ahead of its rows, and the partial pages at a window's edges.
constexpr std::uint64_t kSlack = 4 * kMiB;

// The bytes of this process's store files in memory now.
std::uint64_t StoreBytesInMemory() {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool store = false;
  std::uint64_t total = 0;
  while (std::getline(smaps, line)) {
    // A mapping starts with its address range, "7f12...-7f13... rw-s ..."; its fields follow.
    const std::size_t dash = line.find('-');
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) != 0 &&
        dash != std::string::npos && dash < line.find(' ')) {
      store = line.find(kTempPrefix) != std::string::npos;
    } else if (store && line.rfind("Rss:", 0) == 0) {
      total += std::stoull(line.substr(4)) * 1024;
    }
  }
  return total;
}

// The most store bytes in memory seen at the progress reports since Start.
struct Peak {
  static void Start() {
    MappedStore::ReleaseSpare();
    bytes = 0;
  }
  static void Sample(int, int, int row, int) {
    if (row % kRowsBetweenLooks == 0) bytes = std::max(bytes, StoreBytesInMemory());
  }
  static constexpr int kRowsBetweenLooks = 64;
  static inline std::uint64_t bytes = 0;
};

TEST(StoreWindowTest, RowsWrittenAndReadInOrderKeepTheWindowInMemoryAndEveryByte) {
  ScopedTempDir dir;
  Peak::Start();
  RasterImage image;
  ASSERT_TRUE(image.Create(4096, 8192, 24, 0));
  ASSERT_GT(image.PixelBytes(), MappedStore::kBandedAboveBytes);
  for (int y = 0; y < image.Height(); ++y) {
    std::fill_n(image.Row(y), image.RowBytes(), static_cast<std::uint8_t>(y * 7));
    Peak::Sample(0, 0, y, 0);
  }
  int wrong = 0;
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* row = image.Row(y);
    const auto expected = static_cast<std::uint8_t>(y * 7);
    wrong += row[0] != expected || row[image.RowBytes() - 1] != expected ? 1 : 0;
    Peak::Sample(0, 0, y, 0);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_LE(Peak::bytes, MappedStore::kWindowBytes + kSlack);
}

// Writes `picture` (grey or colour) as a PPM or PGM file for the tools that read netpbm.
std::string WriteNetpbm(const testing::Netpbm& picture, const std::string& path) {
  const std::string header = (picture.channels == 3 ? "P6\n" : "P5\n") +
                             std::to_string(picture.width) + " " + std::to_string(picture.height) +
                             "\n255\n";
  std::vector<unsigned char> file(header.begin(), header.end());
  file.insert(file.end(), picture.pixels.begin(), picture.pixels.end());
  testing::WriteBytes(path, file);
  return path;
}

// Rows of one shade each, stepping down the picture: a large file quickly made and quickly read.
testing::Bytes StripedPng(std::uint32_t width, std::uint32_t height, bool interlaced) {
  std::vector<std::vector<png_byte>> shades;
  for (int s = 0; s < 16; ++s) {
    shades.emplace_back(std::size_t{width} * 3, static_cast<png_byte>(s * 16));
  }
  std::vector<png_bytep> rows;
  for (std::uint32_t y = 0; y < height; ++y) rows.push_back(shades[y / 256 % 16].data());
  return testing::PngOfRows({.width = width,
                             .height = height,
                             .colourType = PNG_COLOR_TYPE_RGB,
                             .interlaced = interlaced,
                             .compressionLevel = 1},
                            rows);
}

struct ReaderCase {
  const char* name;
  // Writes the file into `dir` and returns its path.
  std::string (*write)(const ScopedTempDir& dir);
  // The most store bytes in memory while decoding: rows decoded one by one need the window, a
  // WebP decoded band by band one band.
  std::uint64_t most;
};

template <class Reader>
bool ReadWithPeak(const std::string& path, RasterImage& target) {
  Reader reader;
  return reader.Open(path.c_str(), target, Peak::Sample) == 1 && reader.Read() == 1;
}

class ReaderWindowTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderWindowTest, DecodesALargePictureThroughTheWindow) {
  ScopedTempDir dir;
  const std::string path = GetParam().write(dir);
  Peak::Start();
  RasterImage target;
  bool read = false;
  if (path.ends_with(".png")) read = ReadWithPeak<PngReader>(path, target);
  if (path.ends_with(".jpg")) read = ReadWithPeak<JpegCodec>(path, target);
  if (path.ends_with(".webp")) read = ReadWithPeak<WebpReader>(path, target);
  if (path.ends_with(".tiff")) read = ReadWithPeak<TiffReader>(path, target);
  if (path.ends_with(".pcx")) read = ReadWithPeak<PcxReader>(path, target);
  ASSERT_TRUE(read);
  ASSERT_GT(target.PixelBytes(), MappedStore::kBandedAboveBytes);
  EXPECT_LE(Peak::bytes, GetParam().most + kSlack);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReaderWindowTest,
    ::testing::Values(
        ReaderCase{"Png",
                   [](const ScopedTempDir& dir) {
                     testing::WriteBytes(dir.File("in.png"), StripedPng(4000, 6000, false));
                     return dir.File("in.png");
                   },
                   MappedStore::kWindowBytes},
        // Seven passes, each over every row: each pass moves the window through the picture.
        ReaderCase{"InterlacedPng",
                   [](const ScopedTempDir& dir) {
                     testing::WriteBytes(dir.File("in.png"), StripedPng(4000, 6000, true));
                     return dir.File("in.png");
                   },
                   MappedStore::kWindowBytes},
        // As wide as a JPEG can be written: few rows, each 196,500 bytes.
        ReaderCase{"WidePng",
                   [](const ScopedTempDir& dir) {
                     testing::WriteBytes(dir.File("in.png"), StripedPng(65500, 400, false));
                     return dir.File("in.png");
                   },
                   MappedStore::kWindowBytes},
        ReaderCase{"Jpeg",
                   [](const ScopedTempDir& dir) {
                     testing::WriteBytes(
                         dir.File("in.jpg"),
                         testing::JpegOf({.width = 5000, .height = 5000, .flat = true}));
                     return dir.File("in.jpg");
                   },
                   MappedStore::kWindowBytes},
        // One shade compresses a thousandfold: the decoder would write every row in one call.
        ReaderCase{"LossyWebp",
                   [](const ScopedTempDir& dir) {
                     testing::Netpbm flat{5000, 5000, 3, {}};
                     flat.pixels.assign(5000u * 5000u * 3u, 0x60);
                     WriteNetpbm(flat, dir.File("in.ppm"));
                     testing::RunsCleanly("cwebp -quiet -q 75 '" + dir.File("in.ppm") + "' -o '" +
                                          dir.File("in.webp") + "'");
                     return dir.File("in.webp");
                   },
                   MappedStore::kBandedAboveBytes},
        // Bytes below 0xC0 are coded as they are: the coded rows, 72 MB, have a store of their
        // own, read through its window like the picture's.
        ReaderCase{"LargePcx",
                   [](const ScopedTempDir& dir) {
                     testing::Bytes planes(std::size_t{4000} * 3 * 6000);
                     for (std::size_t i = 0; i < planes.size(); ++i) {
                       planes[i] = static_cast<unsigned char>(i / 4000 % 192);
                     }
                     testing::WriteBytes(dir.File("in.pcx"), testing::Pcx({.xMax = 3999,
                                                                           .yMax = 5999,
                                                                           .planes = 3,
                                                                           .bytesPerLine = 4000,
                                                                           .palette = false},
                                                                          planes));
                     return dir.File("in.pcx");
                   },
                   2 * MappedStore::kWindowBytes},
        // Plain grey rows, decoded straight into the picture a strip at a time.
        ReaderCase{"GreyTiff",
                   [](const ScopedTempDir& dir) {
                     return testing::WriteBlockTiff({4000, 6000, PHOTOMETRIC_MINISBLACK, 1, 48, 0},
                                                    dir.File("in.tiff"));
                   },
                   MappedStore::kWindowBytes},
        // One strip of 72 MB, read a row at a time.
        ReaderCase{"OneStripRgbTiff",
                   [](const ScopedTempDir& dir) {
                     return testing::WriteBlockTiff({4000, 6000, PHOTOMETRIC_RGB, 3, 6000, 0},
                                                    dir.File("in.tiff"));
                   },
                   MappedStore::kWindowBytes},
        // Palette and alpha need libtiff's RGBA raster: a band of it beside the window.
        ReaderCase{"PaletteTiff",
                   [](const ScopedTempDir& dir) {
                     return testing::WriteBlockTiff({4000, 6000, PHOTOMETRIC_PALETTE, 1, 16, 0},
                                                    dir.File("in.tiff"));
                   },
                   MappedStore::kWindowBytes + TiffReader::kRgbaBandBytes},
        // libtiff decodes a strip whole, so a one-strip picture is read a band of rows at a time
        // instead: the band's samples beside its RGBA raster.
        ReaderCase{"OneStripPaletteTiff",
                   [](const ScopedTempDir& dir) {
                     return testing::WriteBlockTiff({4000, 6000, PHOTOMETRIC_PALETTE, 1, 6000, 0},
                                                    dir.File("in.tiff"));
                   },
                   MappedStore::kWindowBytes + 2 * TiffReader::kRgbaBandBytes},
        ReaderCase{"OneStrip16BitRgbTiff",
                   [](const ScopedTempDir& dir) {
                     return testing::WriteBlockTiff(
                         {4000, 6000, PHOTOMETRIC_RGB, 3, 6000, 0, ORIENTATION_TOPLEFT, 16},
                         dir.File("in.tiff"));
                   },
                   MappedStore::kWindowBytes + 2 * TiffReader::kRgbaBandBytes},
        ReaderCase{"TiledAlphaTiff",
                   [](const ScopedTempDir& dir) {
                     return testing::WriteBlockTiff({4000, 6000, PHOTOMETRIC_RGB, 4, 0, 256},
                                                    dir.File("in.tiff"));
                   },
                   MappedStore::kWindowBytes + TiffReader::kRgbaBandBytes}),
    [](const auto& info) { return std::string(info.param.name); });

// Band by band, each band decoded from a crop a margin wider, the rows are the ones dwebp gives
// for the whole picture, also at the bands' seams, where a crop alone upsamples chroma otherwise.
TEST(StoreWindowTest, ALargeLossyWebpDecodedInBandsHasDwebpsPixels) {
  ScopedTempDir dir;
  const testing::Netpbm photo = testing::PhotoLike(4800, 4700, 3);
  WriteNetpbm(photo, dir.File("in.ppm"));
  ASSERT_TRUE(testing::RunsCleanly("cwebp -quiet -q 75 -m 0 '" + dir.File("in.ppm") + "' -o '" +
                                   dir.File("in.webp") + "'"));
  ASSERT_TRUE(testing::RunsCleanly("dwebp -quiet '" + dir.File("in.webp") + "' -ppm -o '" +
                                   dir.File("dwebp.ppm") + "'"));
  const testing::Netpbm expected = testing::ReadNetpbm(dir.File("dwebp.ppm"));
  RasterImage target;
  ASSERT_TRUE(ReadWithPeak<WebpReader>(dir.File("in.webp"), target));
  ASSERT_GT(target.PixelBytes(), MappedStore::kBandedAboveBytes);
  int wrongRows = 0;
  for (int y = 0; y < target.Height(); ++y) {
    const std::uint8_t* row = target.Row(y);
    wrongRows += std::equal(row, row + target.RowBytes(),
                            expected.pixels.begin() + std::size_t{target.RowBytes()} * y)
                     ? 0
                     : 1;
  }
  EXPECT_EQ(wrongRows, 0);
}

struct WriterCase {
  const char* name;
  // The source is not needed afterwards, so the encoder may put its blocks in the rows it read.
  bool sourceSpent;
  int orientation;
  // What pamflip does to turn the stored picture upright; empty for nothing.
  const char* flip;
};

// The encoder's coefficients for a whole picture go into a store of their own or into the rows it
// has read; either way it keeps a window of each in memory and writes cjpeg's bytes. A picture
// turned a quarter is read in tall bands of stored columns, each a pass through its store.
class WriterWindowTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterWindowTest, EncodesALargePictureThroughTheWindowAsCjpegDoes) {
  const WriterCase& c = GetParam();
  ScopedTempDir dir;
  const testing::Netpbm photo = testing::PhotoLike(4096, 6144, 3);
  RasterImage image;
  ASSERT_TRUE(image.Create(photo.width, photo.height, 24, 0));
  std::copy(photo.pixels.begin(), photo.pixels.end(), image.Rows(0, image.Height()));
  const std::string stored = WriteNetpbm(photo, dir.File("stored.ppm"));
  std::string upright = stored;
  if (*c.flip != '\0') {
    upright = dir.File("upright.ppm");
    ASSERT_TRUE(testing::RunsCleanly(std::string("pamflip ") + c.flip + " '" + stored + "' > '" +
                                     upright + "'"));
  }
  Peak::Start();
  JpegCodec codec;
  const std::string out = dir.File("out.jpg");
  const JpegSettings settings = kApplicationSettings;
  PictureFacts facts;
  facts.orientation = c.orientation;
  const int written =
      c.sourceSpent
          ? codec.Write(out.c_str(), std::move(image), settings, facts, Peak::Sample, {})
          : codec.Write(out.c_str(), image, settings.quality, 1, 1, 0, facts, Peak::Sample);
  ASSERT_EQ(written, 1);
  EXPECT_LE(Peak::bytes, 2 * MappedStore::kWindowBytes + kSlack);
  EXPECT_EQ(testing::ReadBytes(out),
            testing::CjpegReferenceOf(upright, dir.File("cjpeg.jpg"), settings));
}

INSTANTIATE_TEST_SUITE_P(Sources, WriterWindowTest,
                         ::testing::Values(WriterCase{"Kept", false, 1, ""},
                                           WriterCase{"Spent", true, 1, ""},
                                           WriterCase{"TurnedAQuarter", true, 6, "-cw"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Shrinking a large picture strip by strip reads its rows in order, and each strip, shifted to
// its place, gets the very weights of stb's one call over the whole picture.
TEST(StoreWindowTest, ALargePictureShrunkInStripsIsStbsWholePictureShrink) {
  const testing::Netpbm photo = testing::PhotoLike(4100, 6001, 3);
  RasterImage source;
  ASSERT_TRUE(source.Create(photo.width, photo.height, 24, 0));
  std::copy(photo.pixels.begin(), photo.pixels.end(), source.Rows(0, source.Height()));
  ASSERT_GT(source.PixelBytes(), MappedStore::kBandedAboveBytes);
  const PixelSize size{1281, 1875};
  std::vector<std::uint8_t> whole(std::size_t{3} * size.width * size.height);
  ASSERT_EQ(stbir_resize_uint8_generic(
                photo.pixels.data(), photo.width, photo.height, photo.width * 3, whole.data(),
                size.width, size.height, size.width * 3, 3, STBIR_ALPHA_CHANNEL_NONE, 0,
                STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr),
            1);
  RasterImage shrunk;
  ASSERT_EQ(ResampleForWriter(source, shrunk, size, false, false).failure, Failure::None);
  const std::uint8_t* pixels = shrunk.Rows(0, shrunk.Height());
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), pixels));
}

}  // namespace
}  // namespace dropshrink
