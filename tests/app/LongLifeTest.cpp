// The window lives for days: drop after drop and Help after Help, its memory must not grow.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AppTestSupport.h"
#include "platform/window/WindowHost.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// Resident memory of this process, in bytes.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

constexpr std::size_t kMiB = 1024 * 1024;

class LongLifeTest : public AppTest {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine";
#endif
  }
};

TEST_F(LongLifeTest, DropsAndHelpAddNothingOnceWarm) {
  const fs::path in = home_.Path() / "in";
  const fs::path out = home_.Path() / "out";
  fs::create_directory(in);
  fs::create_directory(out);
  CopySample("colour-jpeg.jpg", in / "a.jpg");
  std::ofstream(in / "notes.txt") << "not a picture";
  browser_.answer = out.string();

  // Every other drop ends on the outcome with its list, the rest on "All Done!".
  const auto drops = [&](int count) {
    for (int i = 0; i < count; ++i) Drop(i % 2 == 0 ? (in / "a.jpg").string() : in.string());
  };
  drops(10);
  const std::size_t afterTen = ResidentBytes();
  drops(90);
  EXPECT_LE(ResidentBytes(), afterTen + 2 * kMiB) << "after 100 drops";

  constexpr platform::Point kHelpArea{40, 10};
  constexpr platform::Point kHelpOkArea{215, 70};
  const auto openHelp = [&](int count) {
    for (int i = 0; i < count; ++i) {
      presenter_.Script(
          [&] { presenter_.Click(platform::GetLoadedWindow("HelpWindow"), kHelpOkArea); });
      presenter_.Click(main_, kHelpArea);
    }
  };
  openHelp(10);
  const std::size_t afterTenHelps = ResidentBytes();
  openHelp(90);
  EXPECT_LE(ResidentBytes(), afterTenHelps + kMiB / 2) << "after 100 openings of Help";
  EXPECT_EQ(presenter_.AbandonedLoops(), 0);
}

}  // namespace
}  // namespace apptest
