// Damaged coded data: bit flips and runs of bytes through the coded data of every JPEG sample and
// fixture, and of a few JPEG files made here, through the whole conversion. Every mutant Debian's
// djpeg finds corrupt fails. One that converts looks like the clean file's output, as djpeg
// decodes both, unless its coded data is still a valid stream of another picture: a flipped bit
// in a DC difference shifts every later block without breaking a code, and no decoder can tell
// that from a real picture. Those are counted, not failed. Padding a camera leaves before the end
// marker still converts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/ConversionCommand.h"
#include "tests/support/Files.h"
#include "tests/support/JpegFiles.h"
#include "tests/support/Netpbm.h"
#include "tests/support/PhotoLike.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::Bytes;
namespace fs = std::filesystem;

// Below this a picture is visibly garbled; JPEG at quality 75 alone stays far above it.
constexpr double kLowestPsnr = 30;
constexpr std::size_t kBitFlips = 48;
constexpr std::size_t kRuns = 24;

struct Source {
  std::string name;
  Bytes bytes;
};

std::vector<Source> Sources() {
  std::vector<Source> sources;
  for (const fs::path& folder :
       {fs::path(DROPSHRINK_SAMPLES), fs::path(DROPSHRINK_FIXTURES) / "metadata"}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".jpg") {
        sources.push_back(
            {entry.path().filename().string(), testing::ReadBytes(entry.path().string())});
      }
    }
  }
  const testing::JpegShape picture{.width = 96, .height = 72, .subsampled = true};
  const auto shape = [picture](auto change) {
    testing::JpegShape s = picture;
    change(s);
    return testing::JpegOf(s);
  };
  sources.push_back({"made baseline 4:2:0", shape([](auto&) {})});
  sources.push_back({"made progressive", shape([](auto& s) { s.progressive = true; })});
  sources.push_back({"made grey", shape([](auto& s) { s.components = 1; })});
  sources.push_back({"made restart every row", shape([](auto& s) { s.restartRows = 1; })});
  sources.push_back({"made scan per component", shape([](auto& s) {
                       s.subsampled = false;
                       s.scanPerComponent = true;
                     })});
  sources.push_back({"made arithmetic", shape([](auto& s) { s.arithmetic = true; })});
  return sources;
}

// The byte ranges of coded data: from the end of each scan header to the next marker that is not a
// restart marker.
std::vector<std::pair<std::size_t, std::size_t>> CodedSpans(const Bytes& jpeg) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const unsigned marker = jpeg[at + 1];
    if (marker == 0xD9) break;
    const std::size_t length = jpeg[at + 2] << 8 | jpeg[at + 3];
    at += 2 + length;
    if (marker != 0xDA) continue;
    const std::size_t begin = at;
    while (at + 1 < jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 &&
                                     (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7))) {
      ++at;
    }
    spans.emplace_back(begin, at);
  }
  return spans;
}

// The index-th of `count` positions spread evenly through the coded data.
std::size_t CodedByte(const std::vector<std::pair<std::size_t, std::size_t>>& spans,
                      std::size_t index, std::size_t count) {
  std::size_t total = 0;
  for (const auto& [begin, end] : spans) total += end - begin;
  std::size_t offset = total * index / count;
  for (const auto& [begin, end] : spans) {
    if (offset < end - begin) return begin + offset;
    offset -= end - begin;
  }
  return spans.back().second - 1;
}

std::vector<std::pair<std::string, Bytes>> MutantsOf(const Bytes& clean) {
  const auto spans = CodedSpans(clean);
  std::vector<std::pair<std::string, Bytes>> mutants;
  for (std::size_t i = 0; i < kBitFlips; ++i) {
    const std::size_t at = CodedByte(spans, i, kBitFlips);
    Bytes mutant = clean;
    mutant[at] ^= static_cast<unsigned char>(1u << (i % 8));
    mutants.emplace_back("bit " + std::to_string(i % 8) + " of byte " + std::to_string(at),
                         std::move(mutant));
  }
  const unsigned char values[] = {0x00, 0x55, 0xA7};
  for (std::size_t i = 0; i < kRuns; ++i) {
    const std::size_t at = CodedByte(spans, i, kRuns);
    const std::size_t length = i % 2 == 0 ? 4 : 16;
    Bytes mutant = clean;
    for (std::size_t n = at; n < std::min(at + length, mutant.size() - 2); ++n) {
      mutant[n] = values[i % 3];
    }
    mutants.emplace_back(std::to_string(length) + " bytes from " + std::to_string(at),
                         std::move(mutant));
  }
  return mutants;
}

struct Decoded {
  testing::Netpbm picture;
  // djpeg's first warning, if any.
  std::string warning;
};

// How djpeg decodes a JPEG file.
Decoded Djpeg(const std::string& jpeg, const std::string& scratch) {
  const std::string warnings = scratch + ".txt";
  const std::string command = "djpeg -pnm '" + jpeg + "' > '" + scratch + "' 2> '" + warnings + "'";
  if (std::system(command.c_str()) != 0) return {};
  const Bytes text = testing::ReadBytes(warnings);
  return {testing::ReadNetpbm(scratch), {text.begin(), text.end()}};
}

// Whether djpeg's warning is one that padding before the end marker gives, as our conversion
// takes it: at most 16 bytes.
bool OnlyPadding(const std::string& warning) {
  unsigned bytes = 0;
  return warning.empty() ||
         (std::sscanf(warning.c_str(), "Corrupt JPEG data: %u extraneous bytes before marker 0xd9",
                      &bytes) == 1 &&
          bytes <= 16);
}

double Psnr(const testing::Netpbm& a, const testing::Netpbm& b) {
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
  double squares = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = static_cast<double>(a.pixels[i]) - b.pixels[i];
    squares += d * d;
  }
  if (squares == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.pixels.size()) / squares);
}

struct Tally {
  std::size_t mutants = 0;
  std::size_t converted = 0;
  // Converted below the lowest PSNR with coded data djpeg finds whole.
  std::size_t validButGarbled = 0;
  std::map<std::string, std::size_t> reasons;
  double lowestPsnr = std::numeric_limits<double>::infinity();
};

TEST(DamagedJpegSweepTest, NoDamagedFileConvertsIntoAGarbledPicture) {
  testing::ScopedTempDir dir;
  const std::string input = dir.File("in.jpg");
  const std::string output = dir.File("out.jpg");
  const std::string scratch = dir.File("decoded.pnm");
  std::vector<std::string> faults;
  std::map<std::string, Tally> tallies;
  for (const Source& source : Sources()) {
    SCOPED_TRACE(source.name);
    testing::WriteBytes(input, source.bytes);
    ASSERT_EQ(ConvertToJpegWithReason(input.c_str(), output.c_str(), kApplicationSettings).result,
              kSucceeded);
    const testing::Netpbm clean = Djpeg(output, scratch).picture;
    ASSERT_GT(clean.width, 0);
    fs::remove(output);
    Tally& tally = tallies[source.name];
    for (const auto& [what, mutant] : MutantsOf(source.bytes)) {
      testing::WriteBytes(input, mutant);
      const ConversionOutcome outcome =
          ConvertToJpegWithReason(input.c_str(), output.c_str(), kApplicationSettings);
      ++tally.mutants;
      if (outcome.result != kSucceeded) {
        ++tally.reasons[Describe(outcome.reason)];
        if (fs::exists(output))
          faults.push_back(source.name + ", " + what + ": failed, output left");
        continue;
      }
      ++tally.converted;
      const double psnr = Psnr(clean, Djpeg(output, scratch).picture);
      fs::remove(output);
      tally.lowestPsnr = std::min(tally.lowestPsnr, psnr);
      if (psnr >= kLowestPsnr) continue;
      if (const Decoded judged = Djpeg(input, scratch); OnlyPadding(judged.warning)) {
        ++tally.validButGarbled;
      } else {
        faults.push_back(source.name + ", " + what + ": converted at " + std::to_string(psnr) +
                         " dB though djpeg says " + judged.warning);
      }
    }
  }
  std::printf("%-32s %8s %10s %16s %10s  reasons\n", "source", "mutants", "converted",
              "valid, garbled", "lowest dB");
  for (const auto& [name, t] : tallies) {
    std::string reasons;
    for (const auto& [reason, count] : t.reasons) {
      reasons += reason + " " + std::to_string(count) + "; ";
    }
    std::printf("%-32s %8zu %10zu %16zu %10.1f  %s\n", name.c_str(), t.mutants, t.converted,
                t.validButGarbled, t.lowestPsnr, reasons.c_str());
  }
  EXPECT_TRUE(faults.empty()) << [&] {
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    return all;
  }();
}

// A few bytes of anything between the last scan and the end marker are padding: the picture is
// the clean file's, byte for byte. The line lies at 16 bytes skipped as the library counts them,
// which leaves out the few it had already read ahead (17 padded bytes count as 13 or so). More
// than that, or bytes before a restart marker, mean the decoder lost its step in the coded data.
TEST(DamagedJpegSweepTest, PaddingBeforeTheEndMarkerConvertsAndMoreIsDamage) {
  testing::ScopedTempDir dir;
  const std::string input = dir.File("in.jpg");
  const std::string output = dir.File("out.jpg");
  const testing::JpegShape shape{.width = 64, .height = 48, .subsampled = true};
  testing::JpegShape progressive = shape;
  progressive.progressive = true;
  testing::JpegShape restarts = shape;
  restarts.restartRows = 1;
  Bytes padding;
  for (int i = 0; i < 40; ++i) padding.push_back(static_cast<unsigned char>(i * 97 % 255));
  const struct {
    std::string what;
    Bytes clean;
    std::size_t padded;
    bool converts;
  } cases[] = {
      {"baseline, 1 byte", testing::JpegOf(shape), 1, true},
      {"baseline, 8 bytes", testing::JpegOf(shape), 8, true},
      {"baseline, 16 bytes", testing::JpegOf(shape), 16, true},
      {"baseline, 17 bytes", testing::JpegOf(shape), 17, true},
      {"baseline, 40 bytes", testing::JpegOf(shape), 40, false},
      {"progressive, 16 bytes", testing::JpegOf(progressive), 16, true},
      {"progressive, 40 bytes", testing::JpegOf(progressive), 40, false},
      {"restart markers, 16 bytes", testing::JpegOf(restarts), 16, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteBytes(input, c.clean);
    ASSERT_EQ(ConvertToJpegWithReason(input.c_str(), output.c_str(), kApplicationSettings).result,
              kSucceeded);
    const Bytes cleanOutput = testing::ReadBytes(output);
    fs::remove(output);
    Bytes padded = c.clean;
    padded.insert(padded.end() - 2, padding.begin(),
                  padding.begin() + static_cast<std::ptrdiff_t>(c.padded));
    testing::WriteBytes(input, padded);
    const ConversionOutcome outcome =
        ConvertToJpegWithReason(input.c_str(), output.c_str(), kApplicationSettings);
    if (c.converts) {
      EXPECT_EQ(outcome.result, kSucceeded) << Describe(outcome.reason);
      EXPECT_TRUE(testing::ReadBytes(output) == cleanOutput);
    } else {
      EXPECT_EQ(outcome.result, kSourceUnreadable);
      EXPECT_EQ(Describe(outcome.reason), "damaged JPEG data");
      EXPECT_FALSE(fs::exists(output));
    }
    fs::remove(output);
  }

  // One byte too many inside a restart interval.
  Bytes shifted = testing::JpegOf(restarts);
  const std::size_t restart = testing::JpegMarkerAt(shifted, 0xD0);
  shifted.insert(shifted.begin() + static_cast<std::ptrdiff_t>(restart), 0x00);
  testing::WriteBytes(input, shifted);
  const ConversionOutcome outcome =
      ConvertToJpegWithReason(input.c_str(), output.c_str(), kApplicationSettings);
  EXPECT_EQ(outcome.result, kSourceUnreadable);
  EXPECT_EQ(Describe(outcome.reason), "damaged JPEG data");
}

}  // namespace
}  // namespace dropshrink
