#include "engine/readers/WebpReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/ConversionCommand.h"
#include "tests/support/CjpegReference.h"
#include "tests/support/Colours.h"
#include "tests/support/Decode.h"
#include "tests/support/ExpectFailure.h"
#include "tests/support/Files.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/Netpbm.h"
#include "tests/support/PhotoMetadata.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::Bytes;
using testing::PutU32;
using testing::ReadBytes;
using testing::RunsCleanly;
using testing::ScopedTempDir;
using testing::WriteBytes;

const std::string kFixtures = std::string(DROPSHRINK_FIXTURES) + "/webp/";
constexpr auto Decode = &testing::DecodeWith<WebpReader>;

// The fixtures' layout, as cwebp and img2webp write it: the RIFF size, a simple file's VP8 frame
// header, and an extended file's canvas, stored as its size less one in 24 bits.
constexpr std::size_t kRiffSizeAt = 4;
constexpr std::size_t kVp8StartCodeAt = 23;
constexpr std::size_t kCanvasWidthAt = 24;
constexpr std::size_t kCanvasHeightAt = 27;
constexpr std::size_t kVp8lCodesAt = 40;
// In the animated fixture: the first frame's x offset, stored halved in 24 bits.
constexpr std::size_t kFirstFrameXAt = 52;

// What Debian's tools make of `webp`: dwebp's pixels, through the netpbm `steps` when given, then
// cjpeg with the application's settings and the profile at `icc` when given.
Bytes Reference(const ScopedTempDir& dir, const std::string& webp, const std::string& steps,
                const std::string& icc) {
  std::string command = "set -o pipefail; dwebp -quiet -ppm '" + webp + "' -o - | ";
  if (!steps.empty()) command += steps + " | ";
  command += "cjpeg" + testing::CjpegOptions(kApplicationSettings);
  if (!icc.empty()) command += " -icc '" + icc + "'";
  command += " > '" + dir.File("reference.jpg") + "'";
  if (!RunsCleanly("bash -c \"" + command + "\"")) return {};
  return ReadBytes(dir.File("reference.jpg"));
}

// The animated fixture with a canvas of 16777216 x 200: as wide as its 24-bit field holds, within
// libwebp's 2^32 pixels, and more than a store holds at 3 bytes a pixel.
Bytes HugeCanvas() {
  Bytes file = ReadBytes(kFixtures + "animated.webp");
  file[kCanvasWidthAt] = file[kCanvasWidthAt + 1] = file[kCanvasWidthAt + 2] = 0xFF;
  file[kCanvasHeightAt] = 199;
  file[kCanvasHeightAt + 1] = file[kCanvasHeightAt + 2] = 0;
  return file;
}

Bytes Convert(const std::string& source, const std::string& output) {
  const ConversionOutcome outcome =
      ConvertToJpegWithReason(source.c_str(), output.c_str(), kApplicationSettings);
  EXPECT_EQ(outcome.result, kSucceeded) << Describe(outcome.reason);
  return ReadBytes(output);
}

// `webp` with its EXIF block or ICC profile set by webpmux; false when webpmux refused.
bool SetByWebpmux(const ScopedTempDir& dir, const std::string& webp, const char* what,
                  const Bytes& payload, const std::string& output) {
  WriteBytes(dir.File("payload.bin"), payload);
  return RunsCleanly("webpmux -set " + std::string(what) + " '" + dir.File("payload.bin") + "' '" +
                     webp + "' -o '" + output + "' 2>/dev/null");
}

struct Fixture {
  const char* name;
  ImageKind kind;
  // netpbm's steps from dwebp's pixels to the upright picture.
  const char* steps;
  bool profile;
  // Judged by its first frame, which webpmux takes out.
  bool animated;
};

class WebpFixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(WebpFixtureTest, ConvertsAsDwebpAndCjpegDo) {
  ScopedTempDir dir;
  const Fixture& f = GetParam();
  const std::string source = kFixtures + f.name + ".webp";
  RasterImage image;
  const testing::Decoding d = Decode(source, image);
  ASSERT_EQ(d.read, 1);
  EXPECT_EQ(d.kind, f.kind);

  std::string still = source;
  if (f.animated) {
    still = dir.File("frame1.webp");
    ASSERT_TRUE(
        RunsCleanly("webpmux -get frame 1 '" + source + "' -o '" + still + "' 2>/dev/null"));
  }
  std::string icc;
  if (f.profile) {
    icc = dir.File("profile.icc");
    ASSERT_TRUE(RunsCleanly("webpmux -get icc '" + source + "' -o '" + icc + "' 2>/dev/null"));
  }
  const Bytes expected = Reference(dir, still, f.steps, icc);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Convert(source, dir.File("out.jpg")), expected);
}

INSTANTIATE_TEST_SUITE_P(EveryFixture, WebpFixtureTest,
                         ::testing::Values(Fixture{"lossy", kKindWebpLossy, "", false, false},
                                           Fixture{"lossless", kKindWebpLossless, "", false, false},
                                           Fixture{"lossy-alpha", kKindWebpLossy, "", false, false},
                                           Fixture{"odd", kKindWebpLossy, "", false, false},
                                           Fixture{"exif-orientation-6", kKindWebpLossy,
                                                   "pnmflip -cw", false, false},
                                           Fixture{"icc-profile", kKindWebpLossy, "", true, false},
                                           Fixture{"animated", kKindWebpLossy, "", false, true}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// Writers differ: some start the EXIF chunk with a JPEG's "Exif\0\0", most with the TIFF header.
// A profile that does not add up is left out, and the picture still converts.
TEST(WebpReaderTest, EitherFormOfExifTurnsThePictureAndABrokenProfileIsLeftOut) {
  ScopedTempDir dir;
  const std::string lossy = kFixtures + "lossy.webp";
  Bytes cutProfile = testing::Profile(1000);
  cutProfile.resize(900);
  struct Case {
    const char* what;
    const char* set;
    Bytes payload;
    const char* steps;
  };
  const Case cases[] = {
      {"TIFF block, big-endian, orientation 8", "exif", testing::ExifBlock({8, true}),
       "pnmflip -ccw"},
      {"after Exif\\0\\0, orientation 3", "exif", testing::ExifMarker(testing::ExifBlock({3})),
       "pnmflip -r180"},
      {"orientation 9", "exif", testing::ExifBlock({9}), ""},
      {"profile cut short", "icc", cutProfile, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SetByWebpmux(dir, lossy, c.set, c.payload, dir.File("x.webp")));
    const Bytes expected = Reference(dir, lossy, c.steps, "");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Convert(dir.File("x.webp"), dir.File("out.jpg")), expected);
  }
}

// The first frame is decoded onto a canvas that is black (transparent, its alpha dropped) where
// the frame does not reach; the frames after it are not looked at.
TEST(WebpReaderTest, AnAnimationGivesItsFirstFrameWhereItStandsOnTheCanvas) {
  ScopedTempDir dir;
  const std::string animation = dir.File("offset.webp");
  ASSERT_TRUE(RunsCleanly("webpmux -frame '" + kFixtures + "odd.webp' +100+2+4+0-b -frame '" +
                          kFixtures + "lossy.webp' +100+0+0 -o '" + animation + "' 2>/dev/null"));
  // odd.webp is 7 x 5, lossy.webp 40 x 28: the canvas.
  const Bytes expected = Reference(dir, kFixtures + "odd.webp",
                                   "pnmpad -black -left 2 -right 31 -top 4 -bottom 19", "");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Convert(animation, dir.File("out.jpg")), expected);
}

TEST(WebpReaderTest, RefusedFilesAndDamagedDataNameTheirReason) {
  ScopedTempDir dir;
  const Bytes lossy = ReadBytes(kFixtures + "lossy.webp");
  const Bytes lossless = ReadBytes(kFixtures + "lossless.webp");
  const Bytes extended = ReadBytes(kFixtures + "icc-profile.webp");
  const Bytes animated = ReadBytes(kFixtures + "animated.webp");
  const auto changed = [](Bytes file, std::size_t at, std::uint32_t value) {
    PutU32(file, at, value);
    return file;
  };
  Bytes wave = lossy;
  testing::PutText(wave, 8, "WAVE");
  Bytes startCode = lossy;
  startCode[kVp8StartCodeAt] ^= 0xFF;
  // Past the VP8L header, among the transforms and Huffman codes, where dwebp gives up too.
  Bytes losslessCodes = lossless;
  losslessCodes[kVp8lCodesAt] ^= 0xFF;
  Bytes wider = extended;
  ++wider[kCanvasWidthAt];
  Bytes frameOutside = animated;
  frameOutside[kFirstFrameXAt] = 2;

  const testing::FailureCase cases[] = {
      {"empty", {}, 0, Failure::NotThisFormat},
      {"not WebP",
       {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0},
       0,
       Failure::NotThisFormat},
      {"RIFF but not WebP", wave, 0, Failure::NotThisFormat},
      {"RIFF header only", {lossy.begin(), lossy.begin() + 12}, 0, Failure::Truncated},
      {"cut inside the image data", {lossy.begin(), lossy.begin() + 200}, 0, Failure::Truncated},
      {"RIFF size past the file", changed(lossy, kRiffSizeAt, lossy.size() - 6), 0,
       Failure::Truncated},
      {"RIFF size below one chunk", changed(lossy, kRiffSizeAt, 4), 0, Failure::Corrupt},
      {"RIFF size past 4 GiB", changed(lossy, kRiffSizeAt, 0xFFFFFFFF), 0, Failure::Corrupt},
      {"VP8 start code damaged", startCode, 0, Failure::Corrupt},
      {"VP8L codes damaged", losslessCodes, 1, Failure::Corrupt},
      {"still canvas unlike its picture", wider, 0, Failure::Corrupt},
      {"first frame past its canvas", frameOutside, 0, Failure::Corrupt},
      {"canvas of 16777216 x 200", HugeCanvas(), 1, Failure::TooLarge},
  };
  for (const testing::FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.webp"), c.file);
    testing::ExpectFailure<WebpReader>(dir.File("x.webp"), c.opened, c.failure);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"x.webp"});
  }
}

TEST(WebpReaderTest, TheReasonNamesWebPAndAHugeCanvasItsSize) {
  ScopedTempDir dir;
  const Bytes lossy = ReadBytes(kFixtures + "lossy.webp");
  WriteBytes(dir.File("cut.webp"), {lossy.begin(), lossy.begin() + 100});
  WriteBytes(dir.File("huge.webp"), HugeCanvas());
  const auto reason = [&dir](const char* name) {
    return Describe(ConvertToJpegWithReason(dir.File(name).c_str(), dir.File("out.jpg").c_str(),
                                            kApplicationSettings)
                        .reason);
  };
  EXPECT_EQ(reason("cut.webp"), "truncated WebP data");
  EXPECT_EQ(reason("huge.webp"), "picture too large (16777216 x 200)");
}

// Bytes of every still fixture turned over: each of the container and frame headers, then every
// few through the coded data. A mutant the reader decodes, dwebp must decode
// to the same pixels; a refusal names its reason and leaves nothing behind. (The reader may refuse
// a few that dwebp decodes: libwebp's demuxer checks the container more closely than its decoder.)
TEST(WebpReaderTest, DamagedBytesFailCleanlyOrDecodeAsDwebpDecodesThem) {
  constexpr std::size_t kHeaderBytes = 64;
  constexpr std::size_t kDataStride = 5;
  ScopedTempDir dir;
  const std::string mutant = dir.File("x.webp");
  const std::string decoded = dir.File("dwebp.ppm");
  for (const char* name :
       {"lossy", "lossless", "lossy-alpha", "odd", "exif-orientation-6", "icc-profile"}) {
    const Bytes whole = ReadBytes(kFixtures + name + ".webp");
    for (std::size_t at = 0; at < whole.size(); at += at < kHeaderBytes ? 1 : kDataStride) {
      SCOPED_TRACE(std::string(name) + ", byte " + std::to_string(at));
      Bytes damaged = whole;
      damaged[at] ^= 0xFF;
      WriteBytes(mutant, damaged);
      RasterImage image;
      const testing::Decoding d = Decode(mutant, image);
      if (d.read == 1) {
        ASSERT_TRUE(
            RunsCleanly("dwebp -quiet -ppm '" + mutant + "' -o '" + decoded + "' 2>/dev/null"));
        EXPECT_EQ(testing::RgbOf(image), testing::ReadNetpbm(decoded).pixels);
        std::remove(decoded.c_str());
      } else {
        EXPECT_NE(d.failure, Failure::None);
        EXPECT_EQ(image.Width(), 0);
      }
      ASSERT_EQ(dir.Files(), std::vector<std::string>{"x.webp"});
    }
  }
}

}  // namespace
}  // namespace dropshrink
