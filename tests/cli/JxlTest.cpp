// JPEG XL pictures as a user converts them: each as djxl decodes it, then as cjpeg writes the
// default JPEG, beside a file named .jxl that is none.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/CliRun.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::Cli;
using testing::ReadBytes;
using testing::RunCommand;
using testing::RunSplit;
using testing::ScopedTempDir;
using testing::SplitRun;

const std::string kFixtures = std::string(DROPSHRINK_FIXTURES) + "/jxl/";

TEST(JxlTest, EachPictureConvertsAsDjxlAndCjpegMakeItAndTheBatchGoesOn) {
  const ScopedTempDir dir;
  ASSERT_EQ(RunCommand("printf 'no picture' > '" + dir.File("notes.jxl") + "'").status, 0);
  // Lossy XYB, and a transcoded JPEG whose orientation the output stands upright.
  const std::string names[] = {"lossy", "orientation-6"};
  std::string sources;
  for (const std::string& name : names) sources += " '" + kFixtures + name + ".jxl'";

  const SplitRun run = RunSplit(
      Cli() + " -o '" + dir.Path().string() + "' '" + dir.File("notes.jxl") + "'" + sources,
      dir.File("err"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE((run.out + run.err).find("not a picture of a format this program reads"),
            std::string::npos)
      << run.out << run.err;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string reference = dir.File(name + ".jpg");
    ASSERT_EQ(RunCommand("djxl '" + kFixtures + name + ".jxl' '" + dir.File("x.ppm") +
                         "' && cjpeg -quality 75 -optimize '" + dir.File("x.ppm") + "' > '" +
                         reference + "'")
                  .status,
              0);
    const auto output = ReadBytes(dir.File(name + "_压缩.jpg"));
    ASSERT_FALSE(output.empty());
    EXPECT_TRUE(output == ReadBytes(reference));
  }
}

}  // namespace
}  // namespace dropshrink
