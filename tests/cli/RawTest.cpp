// A camera RAW as a user converts it: developed as LibRaw's converter does, upright, with its
// camera data on request, beside a file named as a RAW that is none.
#include <gtest/gtest.h>

#include <string>

#include "engine/JpegSettings.h"
#include "tests/cli/CliRun.h"
#include "tests/support/CjpegReference.h"
#include "tests/support/DngFiles.h"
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

TEST(RawTest, ADngConvertsAsLibRawsConverterDevelopsItAndTheBatchGoesOn) {
  const ScopedTempDir dir;
  // 40 x 30 on the sensor, taken on its side.
  const std::string dng =
      testing::WriteBayerDng({.width = 40, .height = 30, .orientation = 6}, dir.File("photo.dng"));
  ASSERT_FALSE(dng.empty());
  ASSERT_EQ(RunCommand("exiftool -q -q -overwrite_original '-DateTimeOriginal=2021:07:14 09:26:53' "
                       "-GPSLatitude=48.8584 -GPSLatitudeRef=N '" +
                       dng + "'")
                .status,
            0);
  ASSERT_EQ(RunCommand("printf 'not a raw' > '" + dir.File("notes.nef") + "'").status, 0);
  ASSERT_EQ(RunCommand("mkdir '" + dir.File("plain") + "' '" + dir.File("kept") + "'").status, 0);
  // dcraw_emu turns the picture upright itself.
  ASSERT_EQ(
      RunCommand("dcraw_emu -w -o 1 -Z '" + dir.File("reference.ppm") + "' '" + dng + "'").status,
      0);

  const SplitRun run = RunSplit(
      Cli() + " -o '" + dir.File("plain") + "' '" + dir.File("notes.nef") + "' '" + dng + "'",
      dir.File("err"));
  EXPECT_NE(run.status, 0);
  EXPECT_NE((run.out + run.err).find("not a RAW file LibRaw reads"), std::string::npos)
      << run.out << run.err;
  const auto output = ReadBytes(dir.File("plain/photo_压缩.jpg"));
  ASSERT_FALSE(output.empty());
  EXPECT_TRUE(output == testing::CjpegReferenceOf(dir.File("reference.ppm"),
                                                  dir.File("reference.jpg"), kApplicationSettings));

  // Upright, with the camera's data, without the tags of the sensor's mosaic and calibration.
  const SplitRun kept = RunSplit(
      Cli() + " --keep-metadata -o '" + dir.File("kept") + "' '" + dng + "'", dir.File("err"));
  ASSERT_EQ(kept.status, 0) << kept.out << kept.err;
  EXPECT_EQ(Capture("exiftool -n -T -File:ImageWidth -File:ImageHeight -EXIF:Model "
                    "-EXIF:DateTimeOriginal -EXIF:GPSLatitude -EXIF:Orientation -EXIF:DNGVersion "
                    "-EXIF:CFAPattern2 -EXIF:ColorMatrix1 -EXIF:BlackLevel '" +
                    dir.File("kept/photo_压缩.jpg") + "'")
                .output,
            "30\t40\tTest Bayer\t2021:07:14 09:26:53\t48.8584\t1\t-\t-\t-\t-\n");
}

}  // namespace
}  // namespace dropshrink
