// HEIC and AVIF files judged by libheif's own heif-convert: its PNG, brought to 8 bits by
// pnmdepth, encoded by cjpeg with the application's settings, is what the conversion must write.
#include "engine/readers/HeifReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/ConversionCommand.h"
#include "tests/support/CjpegReference.h"
#include "tests/support/ExpectFailure.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::RunsCleanly;
using testing::ScopedTempDir;
using testing::WriteBytes;

// Fixture names already carry their ".heic" or ".avif" extension.
const std::string kFixtures = std::string(DROPSHRINK_FIXTURES) + "/heif/";

// heif-convert's picture through netpbm and cjpeg, with the profile heif-convert put in its PNG.
Bytes Reference(const ScopedTempDir& dir, const std::string& source, bool profile) {
  // Any step that fails makes the function return an empty reference, which the test asserts
  // against before converting.
  const std::string png = dir.File("reference.png");
  if (!RunsCleanly("heif-convert '" + source + "' '" + png + "' >/dev/null")) return {};
  // pipefail makes the pipeline fail when pngtopnm or pnmdepth fails, not only when cjpeg does.
  // pnmdepth 255 brings deeper PNG samples to 8 bits, and CjpegOptions turns the application's
  // settings into cjpeg flags.
  std::string command = "set -o pipefail; pngtopnm '" + png + "' | pnmdepth 255 | cjpeg" +
                        testing::CjpegOptions(kApplicationSettings);
  if (profile) {
    // Pulls the ICC profile out of heif-convert's PNG so that cjpeg embeds the same bytes with
    // -icc.
    if (!RunsCleanly("convert '" + png + "' '" + dir.File("reference.icc") + "'")) return {};
    command += " -icc '" + dir.File("reference.icc") + "'";
  }
  command += " > '" + dir.File("reference.jpg") + "'";
  // Run under bash because set -o pipefail is a bash option.
  if (!RunsCleanly("bash -c \"" + command + "\"")) return {};
  return ReadBytes(dir.File("reference.jpg"));
}

// The size is the decoded one, after any rotation. profile says whether the reference JPEG carries
// the PNG's ICC profile.
struct Fixture {
  const char* name;
  ImageKind kind;
  int width;
  int height;
  bool profile;
};

class HeifFixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(HeifFixtureTest, ConvertsAsHeifConvertAndCjpegDo) {
  ScopedTempDir dir;
  const Fixture& f = GetParam();
  const std::string source = kFixtures + f.name;
  RasterImage image;
  // The reader alone is checked first for kind and size, then the full conversion is checked
  // against the reference.
  const testing::Decoding d = testing::DecodeWith<HeifReader>(source, image);
  ASSERT_EQ(d.read, 1) << Describe({d.failure, HeifReader::kFormatName});
  EXPECT_EQ(d.kind, f.kind);
  EXPECT_EQ(image.Width(), f.width);
  EXPECT_EQ(image.Height(), f.height);

  const Bytes expected = Reference(dir, source, f.profile);
  ASSERT_FALSE(expected.empty());
  const ConversionOutcome outcome =
      ConvertToJpegWithReason(source.c_str(), dir.File("out.jpg").c_str(), kApplicationSettings);
  ASSERT_EQ(outcome.result, kSucceeded) << Describe(outcome.reason);
  // The whole JPEG must match byte for byte, not just its pixels.
  EXPECT_EQ(ReadBytes(dir.File("out.jpg")), expected);
}

// Turned pictures stand 64 x 96; the EXIF orientation 6 inside a HEIF file is not applied on
// top of what libheif does, so that one keeps its stored size.
INSTANTIATE_TEST_SUITE_P(
    EveryDepthShapeAndProperty, HeifFixtureTest,
    ::testing::Values(Fixture{"rgb8.heic", kKindHeic, 96, 64, false},
                      Fixture{"rgb10.heic", kKindHeic, 96, 64, false},
                      Fixture{"rgb12.heic", kKindHeic, 96, 64, false},
                      Fixture{"odd.heic", kKindHeic, 37, 23, false},
                      Fixture{"grey.heic", kKindHeic, 96, 64, false},
                      Fixture{"alpha.heic", kKindHeic, 96, 64, false},
                      Fixture{"icc.heic", kKindHeic, 96, 64, true},
                      Fixture{"exif-orientation-6.heic", kKindHeic, 96, 64, false},
                      Fixture{"rotated.heic", kKindHeic, 64, 96, false},
                      Fixture{"rotated-mirrored.heic", kKindHeic, 64, 96, false},
                      Fixture{"grid.heic", kKindHeic, 170, 100, false},
                      Fixture{"rgb8.avif", kKindAvif, 96, 64, false}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores: "exif-orientation-6.heic"
      // becomes "exif_orientation_6_heic".
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

// Where a box's four-letter type first appears.
std::size_t TypeAt(const Bytes& file, const char* type) {
  // Returns file.size() when the type is absent. The box's 4-byte size sits just before its type,
  // so an offset of -4 reaches it.
  const auto found = std::search(file.begin(), file.end(), type, type + 4);
  return static_cast<std::size_t>(found - file.begin());
}

// Writes most significant byte first, as box fields are stored: 0x10000 in 4 bytes is 00 01 00 00.
void PutBigEndian(Bytes& file, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    file[at + i] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
  }
}

TEST(HeifReaderTest, RefusedFilesAndDamagedBoxesNameTheirReason) {
  ScopedTempDir dir;
  const Bytes heic = ReadBytes(kFixtures + "rgb8.heic");
  const Bytes grid = ReadBytes(kFixtures + "grid.heic");
  ASSERT_FALSE(heic.empty());
  ASSERT_FALSE(grid.empty());
  // The file is taken by value, so each case edits its own copy. after counts from the first
  // letter of the type: +8 skips the type and the version and flags, so on ispe it lands on the
  // width and +12 on the height.
  const auto changed = [](Bytes file, const char* type, std::ptrdiff_t after, std::uint32_t value,
                          int bytes) {
    PutBigEndian(file,
                 static_cast<std::size_t>(static_cast<std::ptrdiff_t>(TypeAt(file, type)) + after),
                 value, bytes);
    return file;
  };
  Bytes mp4 = heic;
  // Overwrites 16 bytes from offset 8, just past the first box's size and type, with the brands an
  // MP4 video declares.
  std::copy_n("isomiso2avc1mp41", 16, mp4.begin() + 8);
  Bytes noCodecConfiguration = heic;
  // Changing the type's last letter means no box is found under "hvcC".
  noCodecConfiguration[TypeAt(heic, "hvcC") + 3] = 'X';
  // 70000 exceeds the 65535 a JPEG dimension can hold. 20000 × 20000 is 400 million pixels. 0xFFFF
  // at idat+6 sets both grid counts to 255, which means 256 tiles each way.
  const testing::FailureCase cases[] = {
      {"an MP4 video's ftyp", mp4, 0, Failure::NotThisFormat},
      {"cut in its coded data", Bytes(heic.begin(), heic.end() - 100), 0, Failure::Truncated},
      {"a meta box past the end", changed(heic, "meta", -4, 0x10000, 4), 0, Failure::Truncated},
      {"an item list past its parent", changed(heic, "iinf", -4, 0x10000, 4), 0, Failure::Corrupt},
      {"more item infos than the box holds", changed(heic, "iinf", 8, 0xFFFF, 2), 0,
       Failure::Corrupt},
      {"more item locations than the box holds", changed(heic, "iloc", 10, 0xFFFF, 2), 0,
       Failure::Corrupt},
      {"an item located past the end", changed(heic, "iloc", 16, 0x10000, 4), 0,
       Failure::Truncated},
      {"a width no JPEG holds", changed(heic, "ispe", 8, 70000, 4), 0, Failure::TooLarge},
      {"more pixels than libheif may hold",
       changed(changed(heic, "ispe", 8, 20000, 4), "ispe", 12, 20000, 4), 0, Failure::TooLarge},
      {"a grid of 256 x 256 tiles", changed(grid, "idat", 6, 0xFFFF, 2), 0, Failure::Corrupt},
      {"a grid larger than a JPEG", changed(grid, "idat", 8, 0xFFFFFFFF, 4), 0, Failure::TooLarge},
      {"no codec configuration", noCodecConfiguration, 0, Failure::Corrupt},
  };
  for (const testing::FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.heic"), c.file);
    testing::ExpectFailure<HeifReader>(dir.File("x.heic"), c.opened, c.failure);
    // A refused file writes no JPEG beside it.
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.heic.jpg")));
  }
}

TEST(HeifReaderTest, ATooLargePictureSaysItsDeclaredSize) {
  ScopedTempDir dir;
  Bytes heic = ReadBytes(kFixtures + "rgb8.heic");
  PutBigEndian(heic, TypeAt(heic, "ispe") + 8, 70000, 4);
  WriteBytes(dir.File("x.heic"), heic);
  const ConversionOutcome outcome = ConvertToJpegWithReason(
      dir.File("x.heic").c_str(), dir.File("x.jpg").c_str(), kApplicationSettings);
  // The reason quotes the declared width together with the stored height of 64.
  EXPECT_EQ(Describe(outcome.reason), "picture too large (70000 x 64)");
}

}  // namespace
}  // namespace dropshrink
