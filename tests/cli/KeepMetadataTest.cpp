// --keep-metadata as a user runs it, its outputs judged by exiftool.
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

// 40 x 30 stored, so a sideways orientation makes it 30 x 40 upright.
constexpr char kPicture[] = "convert -size 40x30 gradient:red-blue -depth 8 ";

// What a phone writes into a photo taken on its side: date, camera, place, and an XMP with its
// own orientation.
constexpr char kPhoneTags[] =
    "-DateTimeOriginal='2021:07:14 09:26:53' -Model='Pixel 7' -GPSLatitude=48.8584 "
    "-GPSLatitudeRef=N -GPSLongitude=2.2945 -GPSLongitudeRef=E -XMP-dc:Creator=Ada "
    "-XMP-xmp:Rating=4 -XMP-tiff:Orientation#=6 ";

// Runs exiftool with `arguments` in the folder of `file`, changing the file in place; whether it
// succeeded.
bool WriteTags(const std::string& arguments, const std::string& file) {
  return RunCommand("cd \"$(dirname '" + file + "')\" && exiftool -q -q -overwrite_original " +
                    arguments + " '" + file + "'")
             .status == 0;
}

// The values exiftool reads for `tags` in `file`, numbers as numbers, "-" for a tag it does not
// find, tab between them.
std::string ExiftoolValues(const std::string& tags, const std::string& file) {
  std::string values = Capture("exiftool -n -T " + tags + " '" + file + "'").output;
  if (!values.empty() && values.back() == '\n') values.pop_back();
  return values;
}

constexpr char kJudgedTags[] =
    "-File:ImageWidth -File:ImageHeight -EXIF:DateTimeOriginal -EXIF:Model -EXIF:GPSLatitude "
    "-EXIF:GPSLongitude -EXIF:Orientation -EXIF:ExifImageWidth -EXIF:ExifImageHeight "
    "-EXIF:ThumbnailImage -EXIF:BitsPerSample -EXIF:StripOffsets -XMP-dc:Creator -XMP-xmp:Rating "
    "-XMP-tiff:Orientation";
// Upright 30 x 40, the EXIF sizes saying so, orientation 1 in EXIF and XMP, no thumbnail and no
// tag of the source's pixel storage.
constexpr char kPhoneJudged[] =
    "30\t40\t2021:07:14 09:26:53\tPixel 7\t48.8584\t2.2945\t1\t30\t40\t-\t-\t-\tAda\t4\t1";

struct SourceCase {
  const char* name;
  // Makes `source`, without metadata, from a picture in `pnm`.
  const char* make;
  // The tags beyond the phone's that this format carries: its orientation, a thumbnail.
  const char* tags;
};

// The source's date, camera, place and XMP reach the output, fitted to its upright pixels, from
// every format that holds EXIF and XMP.
TEST(KeepMetadataTest, APhonePhotosMetadataReachesTheOutput) {
  const std::vector<SourceCase> cases = {
      {"photo.jpg", "cjpeg -quality 90 \"$pnm\" >\"$source\"",
       "-Orientation#=6 '-ThumbnailImage<=thumb.jpg'"},
      {"photo.png", "convert \"$pnm\" \"$source\"", "-Orientation#=6"},
      {"photo.webp", "convert \"$pnm\" \"$pnm.png\" && cwebp -quiet \"$pnm.png\" -o \"$source\"",
       "-Orientation#=6"},
      // TIFF's own orientation tag is its EXIF one; its strips and samples must not follow.
      {"photo.tif", "convert \"$pnm\" -compress none \"$source\"", "-Orientation#=8"},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::string source = dir.File(c.name);
    ASSERT_EQ(RunCommand(std::string(kPicture) + dir.File("picture.ppm") + " && cjpeg " +
                         dir.File("picture.ppm") + " >" + dir.File("thumb.jpg") + " && pnm=" +
                         dir.File("picture.ppm") + " source=" + source + " && " + c.make)
                  .status,
              0);
    ASSERT_TRUE(WriteTags(std::string(kPhoneTags) + c.tags, source));

    const SplitRun run =
        RunSplit("cd " + dir.Path().string() + " && " + Cli() + " --keep-metadata " + source,
                 dir.File("err"));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const std::string output = dir.File("photo_压缩.jpg");
    EXPECT_EQ(ExiftoolValues(kJudgedTags, output), kPhoneJudged);
    // The markers a JFIF reader expects: JFIF first, then EXIF, then XMP.
    EXPECT_EQ(Capture("exiftool -v2 '" + output + "' | grep -o 'APP[0-9]*' | tr '\\n' ' '").output,
              "APP0 APP1 APP1 ");
  }
}

// Without metadata to keep, the option changes nothing: the output is byte for byte the one
// written without it, and nothing is said about it.
TEST(KeepMetadataTest, ASourceWithoutMetadataGivesTheSameBytes) {
  for (const char* name : {"plain.jpg", "plain.bmp", "plain.pcx"}) {
    SCOPED_TRACE(name);
    ScopedTempDir dir;
    const std::string source = dir.File(name);
    ASSERT_EQ(RunCommand(std::string(kPicture) + "-strip " + source).status, 0);
    ASSERT_EQ(RunCommand("mkdir " + dir.File("with") + " " + dir.File("without")).status, 0);

    const SplitRun with =
        RunSplit(Cli() + " --keep-metadata -o " + dir.File("with") + " " + source, dir.File("err"));
    ASSERT_EQ(with.status, 0) << with.out << with.err;
    EXPECT_EQ(with.err, "");
    ASSERT_EQ(RunCommand(Cli() + " -o " + dir.File("without") + " " + source).status, 0);
    const auto kept = ReadBytes(dir.File("with/plain_压缩.jpg"));
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(kept == ReadBytes(dir.File("without/plain_压缩.jpg")));
  }
}

struct DamageCase {
  const char* fixture;
  const char* warning;
};

// Metadata that cannot be read does not cost the picture: it is converted, upright, and the user
// is told what was left out.
TEST(KeepMetadataTest, DamagedMetadataConvertsThePictureWithAWarning) {
  const std::vector<DamageCase> cases = {
      // Its one directory lies past the block's end.
      {"exif-directory-past-block.jpg", "its metadata could not be read and was left out"},
      // Its one directory begins inside the TIFF header.
      {"exif-directory-loop.jpg", "its metadata is damaged; only what could be read was kept"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    ScopedTempDir dir;
    const std::string source = std::string(DROPSHRINK_FIXTURES) + "/metadata/" + c.fixture;
    const SplitRun run = RunSplit(
        Cli() + " --keep-metadata -o " + dir.Path().string() + " " + source, dir.File("err"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(": Succeeded"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "dropshrink-cli: warning: " + source + ": " + c.warning + "\n");
    const std::string output = dir.Path().string() + "/" +
                               std::string(c.fixture).substr(0, std::string(c.fixture).size() - 4) +
                               "_压缩.jpg";
    // Nothing of either block could be read: the output has no EXIF tag at all, and no warning of
    // exiftool's about its data.
    EXPECT_EQ(ExiftoolValues("-File:ImageWidth -EXIF:all -Warning", output), "16\t-");
  }
}

// An XMP packet larger than a JPEG segment is left out whole, never cut; the EXIF still arrives.
TEST(KeepMetadataTest, AnXmpPacketTooLargeForJpegIsLeftOutWhole) {
  ScopedTempDir dir;
  const std::string source = dir.File("notes.png");
  ASSERT_EQ(RunCommand(std::string(kPicture) + source).status, 0);
  ASSERT_TRUE(
      WriteTags("-EXIF:Model='Pixel 7' -XMP-dc:Description=\"$(head -c 70000 /dev/zero | tr "
                "'\\0' a)\"",
                source));
  const SplitRun run = RunSplit(Cli() + " --keep-metadata " + source, dir.File("err"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "dropshrink-cli: warning: " + source +
                         ": its EXIF or XMP is too large for a JPEG file and was left out\n");
  EXPECT_EQ(ExiftoolValues("-EXIF:Model -XMP-dc:Description -Warning", dir.File("notes_压缩.jpg")),
            "Pixel 7\t-\t-");
}

}  // namespace
}  // namespace dropshrink
