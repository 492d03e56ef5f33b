// dropshrink-cli --smaller as a user runs it: its files judged by djpeg and exiftool, and sized
// against the default's of the same picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::Capture;
using testing::Cli;
using testing::ReadBytes;
using testing::RunCommand;
using testing::RunSplit;
using testing::ScopedTempDir;
using testing::SplitRun;

// Writes the output of `source` with `options` into the new folder `into`; its bytes, empty when
// the run failed or said anything on standard error.
std::vector<unsigned char> Convert(const ScopedTempDir& dir, const std::string& source,
                                   const std::string& options, const std::string& into) {
  const std::string folder = dir.File(into);
  if (RunCommand("mkdir -p '" + folder + "'").status != 0) return {};
  const SplitRun run = RunSplit(
      Cli() + " --quiet " + options + " -o '" + folder + "' '" + source + "'", dir.File("err"));
  EXPECT_EQ(run.status, 0) << options << ": " << run.err;
  EXPECT_EQ(run.err, "") << options;
  const std::string stem =
      source.substr(source.rfind('/') + 1, source.rfind('.') - source.rfind('/') - 1);
  return ReadBytes(folder + "/" + stem + "_压缩.jpg");
}

// What djpeg says of a file: its exit status and standard error, empty for a clean decode.
std::string DjpegComplaint(const ScopedTempDir& dir, const std::vector<unsigned char>& jpeg) {
  const std::string path = dir.File("judged.jpg");
  testing::WriteBytes(path, jpeg);
  const SplitRun run = RunSplit("djpeg -pnm '" + path + "' >/dev/null", dir.File("djpeg-err"));
  return run.status == 0 ? run.err : "exit " + std::to_string(run.status) + ": " + run.err;
}

std::string QualityOption(int quality) {
  std::string option = "-q ";
  option += std::to_string(quality);
  return option;
}

struct PictureCase {
  const char* name;
  // Makes "$source" (a file named `name`), from the samples folder "$samples" when it needs to.
  const char* make;
  const char* options;
};

// Every kind of picture and setting a user may give: each --smaller file decodes without a word
// from djpeg and is never larger than the default's at the same quality.
TEST(SmallerTest, EveryOutputDecodesCleanlyAndIsNeverLargerThanTheDefault) {
  const std::vector<PictureCase> cases = {
      {"photo.jpg", "cp \"$samples/colour-jpeg.jpg\" \"$source\"", ""},
      {"grey-photo.jpg", "cp \"$samples/grey-jpeg.jpg\" \"$source\"", ""},
      {"photo-grey.jpg", "cp \"$samples/colour-jpeg.jpg\" \"$source\"", "--grey"},
      {"fitted.jpg", "cp \"$samples/colour-jpeg.jpg\" \"$source\"", "--fit 101x77"},
      {"palette.png", "cp \"$samples/palette-png.png\" \"$source\"", ""},
      {"plasma.png", "convert -size 97x61 -seed 7 plasma:fractal -depth 8 \"$source\"", ""},
      {"flat.png", "convert -size 64x48 xc:'#3c82c8' -depth 8 \"$source\"", ""},
      {"flat-grey.png", "convert -size 40x40 xc:gray50 -depth 8 -type Grayscale \"$source\"", ""},
      {"odd.png", "convert -size 17x9 gradient:red-blue -depth 8 \"$source\"", ""},
      {"pixel.png", "convert -size 1x1 xc:'#c83c82' -depth 8 \"$source\"", ""},
      // Detail at the finest scale, where tables shaped for photographs would cost bytes.
      {"checks.png", "convert -size 50x30 pattern:gray50 -depth 8 -type Grayscale \"$source\"", ""},
  };
  for (const PictureCase& c : cases) {
    ScopedTempDir dir;
    const std::string source = dir.File(c.name);
    ASSERT_EQ(RunCommand(std::string("samples=") + DROPSHRINK_SAMPLES + " source='" + source +
                         "' && " + c.make)
                  .status,
              0)
        << c.name;
    for (const int quality : {10, 40, 75, 95}) {
      SCOPED_TRACE(std::string(c.name) + " " + c.options + " at " + std::to_string(quality));
      const std::string options = std::string(c.options) + " " + QualityOption(quality);
      const auto plain = Convert(dir, source, options, "default" + std::to_string(quality));
      const auto smaller =
          Convert(dir, source, "--smaller " + options, "smaller" + std::to_string(quality));
      ASSERT_FALSE(plain.empty());
      ASSERT_FALSE(smaller.empty());
      EXPECT_LE(smaller.size(), plain.size());
      EXPECT_EQ(DjpegComplaint(dir, smaller), "");
    }
  }
}

// A phone's photo on its side, shrunk and with its metadata kept: upright at the fitted size, its
// date, camera, place and XMP there as exiftool reads them, after the JFIF header.
TEST(SmallerTest, KeptMetadataAndTheFittedUprightPictureAreThere) {
  ScopedTempDir dir;
  const std::string source = dir.File("phone.jpg");
  ASSERT_EQ(RunCommand("convert -size 80x60 -seed 3 plasma:fractal -depth 8 '" + dir.File("p.ppm") +
                       "' && cjpeg -quality 90 '" + dir.File("p.ppm") + "' >'" + source +
                       "' && exiftool -q -q -overwrite_original " +
                       "-DateTimeOriginal='2021:07:14 09:26:53' -Model='Pixel 7' " +
                       "-GPSLatitude=48.8584 -GPSLatitudeRef=N -XMP-dc:Creator=Ada " +
                       "-Orientation#=6 '" + source + "'")
                .status,
            0);
  const std::string options = "--keep-metadata --fit 40";
  const auto plain = Convert(dir, source, options, "default");
  const auto smaller = Convert(dir, source, "--smaller " + options, "smaller");
  ASSERT_FALSE(smaller.empty());
  EXPECT_LE(smaller.size(), plain.size());
  EXPECT_EQ(DjpegComplaint(dir, smaller), "");
  const std::string output = dir.File("smaller/phone_压缩.jpg");
  std::string values = Capture(
                           "exiftool -n -T -File:ImageWidth -File:ImageHeight "
                           "-EXIF:DateTimeOriginal -EXIF:Model -EXIF:GPSLatitude "
                           "-EXIF:Orientation -EXIF:ExifImageWidth -XMP-dc:Creator '" +
                           output + "'")
                           .output;
  EXPECT_EQ(values, "30\t40\t2021:07:14 09:26:53\tPixel 7\t48.8584\t1\t30\tAda\n");
  EXPECT_EQ(Capture("exiftool -v2 '" + output + "' | grep -o 'APP[0-9]*' | tr '\\n' ' '").output,
            "APP0 APP1 APP1 ");
}

// Under a byte budget the smaller files keep a quality at least as high as the default's: the
// budget's file is the one --smaller writes at a quality no lower than the default reached.
TEST(SmallerTest, AByteBudgetIsMetAtAQualityNoLowerThanTheDefaults) {
  ScopedTempDir dir;
  const std::string source = dir.File("plasma.png");
  ASSERT_EQ(
      RunCommand("convert -size 120x90 -seed 11 plasma:fractal -depth 8 '" + source + "'").status,
      0);
  for (const int budgetQuality : {20, 50, 80}) {
    const auto atBudget = Convert(dir, source, QualityOption(budgetQuality), "at-budget");
    const std::size_t budget = atBudget.size() + 1;
    const std::string limit = "-q 90 --max-bytes " + std::to_string(budget);
    SCOPED_TRACE(limit);
    const auto plain = Convert(dir, source, limit, "budget");
    // The default's quality under the budget: the one whose own file is the budget's.
    int plainQuality = 0;
    for (int q = budgetQuality; q <= 90 && plainQuality == 0; ++q) {
      plainQuality =
          Convert(dir, source, QualityOption(q), "plain" + std::to_string(q)) == plain ? q : 0;
    }
    ASSERT_GE(plainQuality, budgetQuality);
    const auto smaller = Convert(dir, source, "--smaller " + limit, "smaller");
    ASSERT_FALSE(smaller.empty());
    EXPECT_LE(smaller.size(), budget);
    int smallerQuality = 0;
    for (int q = plainQuality; q <= 90 && smallerQuality == 0; ++q) {
      const std::string into = "smaller" + std::to_string(q);
      smallerQuality =
          Convert(dir, source, "--smaller " + QualityOption(q), into) == smaller ? q : 0;
    }
    EXPECT_GE(smallerQuality, plainQuality) << "no --smaller file at or above the default's";
  }
}

}  // namespace
}  // namespace dropshrink
