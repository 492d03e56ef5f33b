// Damaged boxes: every byte of the ftyp and meta boxes of a few HEIF fixtures, inverted in turn,
// through the whole conversion. libheif and our own box scan read those bytes for every size,
// count and offset they trust. Each mutant ends within its time in a picture or in a failure with
// its reason, and leaves nothing behind but a picture's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ConversionCommand.h"
#include "tests/support/Files.h"
#include "tests/support/FolderNames.h"
#include "tests/support/HangGuard.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::Bytes;
namespace fs = std::filesystem;

constexpr unsigned kHangSeconds = 20;

// Where the coded pictures start: every byte before it is a box header or a property.
std::size_t MdatAt(const Bytes& file) {
  const char* type = "mdat";
  const auto found = std::search(file.begin(), file.end(), type, type + 4);
  return static_cast<std::size_t>(found - file.begin()) - 4;
}

TEST(HeifMutationSweepTest, EveryInvertedHeaderByteEndsInAPictureOrAReason) {
  testing::ScopedTempDir dir;
  const fs::path in = dir.Path() / "in";
  const fs::path out = dir.Path() / "out";
  fs::create_directory(in);
  fs::create_directory(out);
  const std::string source = (in / "x.heic").string();
  const std::string output = (out / "o.jpg").string();
  std::vector<std::string> faults;
  std::size_t converted = 0;
  std::size_t mutants = 0;
  for (const char* name : {"rgb8.heic", "rgb10.heic", "rotated.heic", "grid.heic", "rgb8.avif"}) {
    const Bytes clean = testing::ReadBytes(std::string(DROPSHRINK_FIXTURES) + "/heif/" + name);
    ASSERT_FALSE(clean.empty()) << name;
    for (std::size_t at = 0; at < MdatAt(clean); ++at) {
      Bytes mutant = clean;
      mutant[at] ^= 0xFF;
      testing::WriteBytes(source, mutant);
      const std::string what = std::string(name) + " byte " + std::to_string(at);
      ConversionOutcome outcome;
      {
        const testing::HangGuard guard(kHangSeconds, what);
        outcome = ConvertToJpegWithReason(source.c_str(), output.c_str(), kApplicationSettings);
      }
      ++mutants;
      const bool success = outcome.result == kSucceeded;
      converted += success;
      if (!success &&
          (outcome.result != kSourceUnreadable || outcome.reason.failure == Failure::None)) {
        faults.push_back(what + ": " + ConversionResultName(outcome.result));
      }
      if (testing::NamesIn(out) !=
          (success ? std::vector<std::string>{"o.jpg"} : std::vector<std::string>{})) {
        faults.push_back(what + ": the destination folder holds something else");
      }
      if (testing::NamesIn(dir.Path()) != std::vector<std::string>{"in", "out"}) {
        faults.push_back(what + ": a temporary file was left");
      }
      if (success) fs::remove(output);
    }
  }
  std::printf("%zu mutants, %zu converted\n", mutants, converted);
  EXPECT_TRUE(faults.empty()) << faults.size()
                              << " faults, the first: " << (faults.empty() ? "" : faults.front());
}

}  // namespace
}  // namespace dropshrink
