// --format as a user runs it: each format's output named <name>_压缩 and the format's suffix,
// read by that format's Debian reference decoder, and the rules of names (an existing file kept,
// two sources sharing an output, no source replaced) holding for each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/CliRun.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::Cli;
using testing::CommandRun;
using testing::ReadBytes;
using testing::RunCommand;
using testing::ScopedTempDir;

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

struct FormatCase {
  const char* key;
  const char* suffix;
  // Decodes $1 into the PNG file $2.
  const char* decode;
  // The format is also read, so a source of it can be named for its own output.
  bool read;
};

const FormatCase kFormats[] = {
    {"jpeg", ".jpg", "djpeg \"$1\" | pnmtopng >\"$2\"", true},
    {"webp", ".webp", "dwebp -quiet \"$1\" -o \"$2\"", true},
    {"avif", ".avif", "avifdec \"$1\" \"$2\" >/dev/null", true},
    {"jxl", ".jxl", "djxl \"$1\" \"$2\" 2>/dev/null", false},
};

// The width and height netpbm reads from a PNG file: "240 by 160".
std::string PngSize(const std::string& png) {
  const CommandRun run = RunCommand("pngtopam " + Quoted(png) +
                                    " | pamfile - | sed 's/.*, \\([0-9]* by [0-9]*\\).*/\\1/'");
  return run.status == 0 ? run.output : "";
}

TEST(FormatTest, EachFormatIsNamedAndReadByItsReferenceDecoder) {
  const std::string sample = std::string(DROPSHRINK_SAMPLES) + "/colour-jpeg.jpg";
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(format.key);
    ScopedTempDir dir;
    std::filesystem::copy_file(sample, dir.File("a.jpg"));
    std::filesystem::copy_file(sample, dir.File("a.jpeg"));
    const std::string formatOption = " --format " + std::string(format.key);
    const std::string output = dir.File("out/a_压缩" + std::string(format.suffix));
    std::filesystem::create_directory(dir.Path() / "out");

    // Two sources for one output: the later one's is kept, and the user is told.
    const CommandRun run =
        RunCommand(Cli() + formatOption + " -o " + Quoted(dir.File("out")) + " " +
                   Quoted(dir.File("a.jpeg")) + " " + Quoted(dir.File("a.jpg")));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" -> " + output + ": Succeeded"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("both write " + output + "; the output of " + dir.File("a.jpg") +
                              " is kept"),
              std::string::npos)
        << run.output;
    const std::string png = dir.File("decoded.png");
    ASSERT_EQ(
        RunCommand("sh -c " + Quoted(format.decode) + " sh " + Quoted(output) + " " + Quoted(png))
            .status,
        0)
        << "the reference decoder cannot read " << output;
    EXPECT_EQ(PngSize(png), "240 by 160\n");

    // Kept as it is when asked.
    const auto written = ReadBytes(output);
    const CommandRun kept = RunCommand(Cli() + formatOption + " --keep-existing -o " +
                                       Quoted(dir.File("out")) + " " + Quoted(dir.File("a.jpg")));
    EXPECT_EQ(kept.status, 0) << kept.output;
    EXPECT_NE(kept.output.find(output + ": Skipped (destination exists)"), std::string::npos)
        << kept.output;
    EXPECT_TRUE(ReadBytes(output) == written);

    // An empty suffix would name the output like a source of the format: never replaced.
    if (!format.read) continue;
    const std::string source = dir.File("out/a_压缩" + std::string(format.suffix));
    const CommandRun guarded = RunCommand(Cli() + formatOption + " --suffix '' " + Quoted(source));
    EXPECT_EQ(guarded.status, 1) << guarded.output;
    EXPECT_NE(guarded.output.find("WriteFailed (would replace a source picture)"),
              std::string::npos)
        << guarded.output;
    EXPECT_TRUE(ReadBytes(source) == written);
  }
}

}  // namespace
}  // namespace dropshrink
