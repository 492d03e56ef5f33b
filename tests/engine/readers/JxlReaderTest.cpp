#include "engine/readers/JxlReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CjpegReference.h"
#include "tests/support/ExpectFailure.h"
#include "tests/support/Files.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::RunsCleanly;
using testing::ScopedTempDir;
using testing::WriteBytes;

const std::string kFixtures = std::string(DROPSHRINK_FIXTURES) + "/jxl/";

// A picture djxl wrote as PPM, PGM or (with alpha) PAM, as alpha, red, green, blue or grey
// bytes the way the reader stores them; 16-bit samples rounded to 8 bits as pamdepth 255 does.
struct Pixels {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  Bytes bytes;
};

Pixels ReadDjxlOutput(const std::string& path) {
  const Bytes file = ReadBytes(path);
  std::size_t at = 2;
  const auto word = [&] {
    while (at < file.size() && std::isspace(file[at])) ++at;
    std::string text;
    while (at < file.size() && !std::isspace(file[at])) text += static_cast<char>(file[at++]);
    return text;
  };
  if (file.size() < 2 || file[0] != 'P') return {};
  int width = 0, height = 0, depth = 0, maxval = 0;
  if (file[1] == '7') {
    for (std::string key = word(); key != "ENDHDR" && !key.empty(); key = word()) {
      if (key == "WIDTH") width = std::stoi(word());
      if (key == "HEIGHT") height = std::stoi(word());
      if (key == "DEPTH") depth = std::stoi(word());
      if (key == "MAXVAL") maxval = std::stoi(word());
      if (key == "TUPLTYPE") word();
    }
  } else {
    depth = file[1] == '6' ? 3 : 1;
    width = std::stoi(word());
    height = std::stoi(word());
    maxval = std::stoi(word());
  }
  ++at;
  const std::size_t sampleBytes = maxval > 255 ? 2 : 1;
  const std::size_t samples = static_cast<std::size_t>(width) * height * depth;
  if (maxval < 1 || file.size() - at < samples * sampleBytes) return {};
  std::vector<std::uint8_t> in(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    const std::uint32_t v =
        sampleBytes == 2 ? file[at + 2 * i] << 8 | file[at + 2 * i + 1] : file[at + i];
    in[i] = static_cast<std::uint8_t>((v * 255 + static_cast<std::uint32_t>(maxval) / 2) /
                                      static_cast<std::uint32_t>(maxval));
  }
  Pixels out{width, height, depth == 1 ? 8 : depth == 3 ? 24 : 32, {}};
  for (std::size_t p = 0; p < samples; p += static_cast<std::size_t>(depth)) {
    switch (depth) {
      case 2:
        out.bytes.insert(out.bytes.end(), {in[p + 1], in[p], in[p], in[p]});
        break;
      case 4:
        out.bytes.insert(out.bytes.end(), {in[p + 3], in[p], in[p + 1], in[p + 2]});
        break;
      default:
        out.bytes.insert(out.bytes.end(), in.begin() + static_cast<long>(p),
                         in.begin() + static_cast<long>(p) + depth);
    }
  }
  return out;
}

struct Fixture {
  const char* name;
  // djxl's options for the reference; deeper sources are taken at 16 bits, since djxl 0.7 writes
  // 16-bit samples under an 8-bit header when asked for 8.
  const char* djxl;
  // netpbm's steps from djxl's upright pixels to the picture as stored.
  const char* steps;
  int orientation;
  // Whether the pixels are in a colour space other than sRGB, so their profile goes with them.
  bool profile;
  int bitsPerPixel;
};

class JxlFixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(JxlFixtureTest, DecodesAsDjxlDoes) {
  ScopedTempDir dir;
  const Fixture& f = GetParam();
  const std::string source = kFixtures + f.name + ".jxl";
  const std::string reference = dir.File("reference.ppm");
  std::string command = std::string("djxl --num_threads=1 ") + f.djxl + " '" + source + "' '" +
                        reference + "' >/dev/null 2>&1";
  // An animation's frames are written one a file.
  if (std::string(f.name) == "animated")
    command += " && mv '" + dir.File("reference-0.ppm") + "' '" + reference + "'";
  if (*f.steps != '\0') {
    command += " && " + std::string(f.steps) + " '" + reference + "' > '" + dir.File("s.ppm") +
               "' && mv '" + dir.File("s.ppm") + "' '" + reference + "'";
  }
  ASSERT_TRUE(RunsCleanly("bash -c \"" + command + "\""));
  const Pixels expected = ReadDjxlOutput(reference);
  ASSERT_GT(expected.width, 0);

  JxlReader reader;
  RasterImage image;
  ASSERT_EQ(reader.Open(source.c_str(), image, nullptr), 1) << Describe(reader.LastReason());
  EXPECT_EQ(reader.Kind(), kKindJxl);
  ASSERT_EQ(reader.Read(), 1) << Describe(reader.LastReason());
  EXPECT_EQ(reader.Facts().orientation, f.orientation);
  EXPECT_EQ(reader.Facts().iccProfile.empty(), !f.profile);
  EXPECT_EQ(image.BitsPerPixel(), f.bitsPerPixel);
  ASSERT_EQ(image.Width(), expected.width);
  ASSERT_EQ(image.Height(), expected.height);
  ASSERT_EQ(image.BitsPerPixel(), expected.bitsPerPixel);
  const Bytes got(image.Pixels(), image.Pixels() + image.PixelBytes());
  EXPECT_EQ(got, expected.bytes);
  if (f.profile) {
    WriteBytes(dir.File("decoded.icc"), reader.Facts().iccProfile);
    ASSERT_TRUE(RunsCleanly("djxl " + std::string(f.djxl) + " '" + source + "' '" +
                            dir.File("x.ppm") + "' --icc_out='" + dir.File("djxl.icc") +
                            "' >/dev/null 2>&1"));
    EXPECT_EQ(reader.Facts().iccProfile, ReadBytes(dir.File("djxl.icc")));
  }
}

// The icc-xyb fixture is asked for in sRGB, where libjxl alone would give linear sRGB.
INSTANTIATE_TEST_SUITE_P(
    EveryFixture, JxlFixtureTest,
    ::testing::Values(Fixture{"lossy", "", "", 1, false, 24},
                      Fixture{"lossless", "", "", 1, false, 24},
                      Fixture{"alpha", "", "", 1, false, 32}, Fixture{"grey", "", "", 1, false, 8},
                      Fixture{"grey-alpha", "", "", 1, false, 32},
                      Fixture{"deep16", "--bits_per_sample=16", "", 1, false, 24},
                      Fixture{"float", "--bits_per_sample=16", "", 1, false, 24},
                      Fixture{"orientation-6", "", "pnmflip -ccw", 6, false, 24},
                      Fixture{"p3", "", "", 1, true, 24},
                      Fixture{"icc-xyb", "--color_space=RGB_D65_SRG_Per_SRG", "", 1, false, 24},
                      Fixture{"animated", "", "", 1, false, 32}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// A bare codestream that declares a square of `side` pixels a side and says nothing more: its size
// header (not a multiple of 8, the height in 30 bits, a 1:1 ratio) and default metadata, written
// least significant bit first, then zeros.
Bytes DeclaredSquare(std::uint32_t side) {
  Bytes file = {0xFF, 0x0A};
  std::uint64_t bits = 0;
  int count = 0;
  const auto put = [&](std::uint64_t value, int width) {
    bits |= value << count;
    count += width;
  };
  put(0, 1);
  put(3, 2);
  put(side - 1, 30);
  put(1, 3);
  put(1, 1);
  for (; count > 0; count -= 8, bits >>= 8) file.push_back(static_cast<unsigned char>(bits));
  file.resize(file.size() + 64, 0);
  return file;
}

Bytes Flipped(Bytes file, std::size_t from, std::size_t to) {
  for (std::size_t at = from; at < to && at < file.size(); ++at) file[at] ^= 0x5A;
  return file;
}

// Each ends with its reason and leaves nothing behind; a picture libjxl would hold more of than the
// budget allows is refused from its header, before a pixel is decoded.
TEST(JxlReaderTest, BadFilesFailWithTheirReason) {
  ScopedTempDir dir;
  const Bytes lossy = ReadBytes(kFixtures + "lossy.jxl");
  const Bytes lossless = ReadBytes(kFixtures + "lossless.jxl");
  const Bytes container = ReadBytes(kFixtures + "orientation-6.jxl");
  const std::string text = "no picture here, only words\n";
  const testing::FailureCase cases[] = {
      {"text", Bytes(text.begin(), text.end()), 0, Failure::NotThisFormat},
      {"codestream signature alone", {0xFF, 0x0A}, 0, Failure::Truncated},
      {"container box alone", {container.begin(), container.begin() + 12}, 0, Failure::Truncated},
      {"cut in the header", {lossy.begin(), lossy.begin() + 8}, 0, Failure::Truncated},
      {"cut in the pixels", {lossless.begin(), lossless.begin() + 1200}, 1, Failure::Truncated},
      {"cut one byte short", {lossless.begin(), lossless.end() - 1}, 1, Failure::Truncated},
      {"header garbled", Flipped(lossy, 2, 12), 0, Failure::Corrupt},
      {"coded data garbled", Flipped(lossless, 200, 1200), 1, Failure::Damaged},
      {"declares 100000 x 100000", DeclaredSquare(100000), 0, Failure::TooLarge},
      // Within the store's limits, beyond the heap budget of any machine.
      {"declares 20000 x 20000", DeclaredSquare(20000), 0, Failure::TooLarge},
  };
  for (const testing::FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("x.jxl"), c.file);
    testing::ExpectFailure<JxlReader>(dir.File("x.jxl"), c.opened, c.failure);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"x.jxl"});
  }
}

TEST(JxlReaderTest, AHugeDeclaredSizeIsNamedInTheReason) {
  ScopedTempDir dir;
  WriteBytes(dir.File("bomb.jxl"), DeclaredSquare(100000));
  const ConversionOutcome outcome = ConvertToJpegWithReason(
      dir.File("bomb.jxl").c_str(), dir.File("out.jpg").c_str(), kApplicationSettings);
  EXPECT_EQ(Describe(outcome.reason), "picture too large (100000 x 100000)");
}

// libjxl's memory is beyond the store's reach: a decode waits while the develop budget is taken.
TEST(JxlReaderTest, ADecodeWaitsForRoomInTheBudget) {
  DevelopShare whole;
  ASSERT_TRUE(whole.Take(DevelopBudgetBytes()));
  std::atomic<int> read = -1;
  std::thread decode([&read] {
    JxlReader reader;
    RasterImage image;
    const std::string path = kFixtures + "lossy.jxl";
    if (reader.Open(path.c_str(), image, nullptr) == 1) read = reader.Read();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(read, -1);
  whole.Release();
  decode.join();
  EXPECT_EQ(read, 1);
}

}  // namespace
}  // namespace dropshrink
