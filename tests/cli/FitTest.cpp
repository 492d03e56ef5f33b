// dropshrink-cli --fit against vipsthumbnail -s, which shares no code with it: the same size, and
// pictures that differ only as two good resampling filters do.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/CjpegReference.h"
#include "tests/support/Files.h"
#include "tests/support/PhotoMetadata.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::ReadBytes;
using testing::RunsCleanly;
using testing::ScopedTempDir;

// What a shell command writes to its standard output; empty when it fails.
std::string Output(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char chunk[256];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    out.append(chunk, got);
  const int status = pclose(pipe);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

std::string Cli() {
  return DROPSHRINK_CLI;
}

// "W H" of a picture file, as ImageMagick reads it.
std::string SizeOf(const std::string& path) {
  return Output("identify -format '%w %h' '" + path + "'");
}

// ImageMagick's PSNR in dB between two pictures of one size; 0 when it cannot tell.
double Psnr(const std::string& a, const std::string& b) {
  const std::string out =
      Output("compare -metric PSNR '" + a + "' '" + b + "' null: 2>&1 >/dev/null; true");
  if (out.starts_with("inf")) return 1000;
  return std::atof(out.c_str());
}

enum class Source { Jpeg, GreyJpeg, Png, JpegTurnedByExif };

struct FitCase {
  const char* name;
  Source source;
  int width;
  int height;
  const char* box;
};

// A photo-like picture of this size in `path`, in the case's format: ImageMagick's fractal
// plasma, softened as a lens does, as bench/fit.sh uses.
bool WriteSource(const FitCase& c, const ScopedTempDir& dir, const std::string& path) {
  const std::string made = c.source == Source::Png ? path : dir.File("made.jpg");
  if (!RunsCleanly("convert -seed 7 -size " + std::to_string(c.width) + "x" +
                   std::to_string(c.height) + " plasma:fractal -blur 0x1.2" +
                   (c.source == Source::GreyJpeg ? " -colorspace gray" : "") + " -quality 92 '" +
                   made + "'")) {
    return false;
  }
  if (c.source == Source::Png) return true;
  auto jpeg = ReadBytes(made);
  if (c.source == Source::JpegTurnedByExif) {
    jpeg = testing::WithMarker(jpeg, 0xE1,
                               testing::ExifMarker(testing::ExifBlock({.orientation = 6})));
  }
  testing::WriteBytes(path, jpeg);
  return true;
}

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, MatchesVipsthumbnail) {
  const FitCase& c = GetParam();
  ScopedTempDir dir;
  const std::string source =
      dir.File(std::string("photo.") + (c.source == Source::Png ? "png" : "jpg"));
  ASSERT_TRUE(WriteSource(c, dir, source));
  std::filesystem::create_directory(dir.Path() / "out");
  ASSERT_TRUE(RunsCleanly(Cli() + " --quiet --fit " + c.box + " -o '" + dir.File("out") + "' '" +
                          source + "'"));
  const std::string ours = dir.File("out/photo_压缩.jpg");
  // Both at quality 75 with optimised tables, so each carries its own JPEG loss.
  const std::string theirs = dir.File("vips.jpg");
  ASSERT_TRUE(RunsCleanly("vipsthumbnail '" + source + "' -s " + c.box + " -o '" + theirs +
                          "[Q=75,optimize_coding]'"));
  const std::string size = SizeOf(theirs);
  ASSERT_FALSE(size.empty());
  EXPECT_EQ(SizeOf(ours), size);
  EXPECT_GE(Psnr(ours, theirs), 38.0) << size;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, FitTest,
    ::testing::Values(
        // 2/8 of its size decoded, then resampled.
        FitCase{"LargeJpeg", Source::Jpeg, 2000, 1500, "480"},
        // Shrunk over 8 times, from sides no block count divides: vipsthumbnail sizes it 150 ×
        // 113, not the 150 × 112 of its shape.
        FitCase{"LargeOddJpeg", Source::Jpeg, 1603, 1201, "150"},
        // Needs more than half of it: decoded whole.
        FitCase{"JpegTooSmallToDecodeScaled", Source::Jpeg, 800, 600, "500x500"},
        FitCase{"Png", Source::Png, 1201, 899, "301x301"},
        FitCase{"GreyJpeg", Source::GreyJpeg, 1500, 1000, "400"},
        // Stored 1200 × 800, upright 800 × 1200: the box takes it at 500 × 750 only turned.
        FitCase{"JpegTurnedByExif", Source::JpegTurnedByExif, 1200, 800, "500x800"}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture inside the box, upright, is written exactly as without one.
TEST(FitInsideTest, APictureInsideTheBoxIsWrittenAsWithoutOne) {
  for (const FitCase& c : {FitCase{"Edge", Source::Jpeg, 600, 400, "600x400"},
                           FitCase{"Turned", Source::JpegTurnedByExif, 600, 400, "400x600"},
                           FitCase{"Png", Source::Png, 301, 203, "1000"}}) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::string source =
        dir.File(std::string("photo.") + (c.source == Source::Png ? "png" : "jpg"));
    ASSERT_TRUE(WriteSource(c, dir, source));
    for (const std::string folder : {"fit", "plain"})
      std::filesystem::create_directory(dir.File(folder));
    ASSERT_TRUE(RunsCleanly(Cli() + " --quiet --fit " + c.box + " -o '" + dir.File("fit") + "' '" +
                            source + "'"));
    ASSERT_TRUE(RunsCleanly(Cli() + " --quiet -o '" + dir.File("plain") + "' '" + source + "'"));
    const auto fitted = ReadBytes(dir.File("fit/photo_压缩.jpg"));
    ASSERT_FALSE(fitted.empty());
    EXPECT_TRUE(fitted == ReadBytes(dir.File("plain/photo_压缩.jpg")));
  }
}

}  // namespace
}  // namespace dropshrink
