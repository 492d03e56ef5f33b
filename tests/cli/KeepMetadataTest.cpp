// --keep-metadata as a user runs it, its outputs judged by exiftool.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/PhotoMetadata.h"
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

// An output not kept is no file whose metadata a user could miss: no warning about it.
TEST(KeepMetadataTest, AnOutputNotKeptWarnsOfNoMetadata) {
  ScopedTempDir dir;
  std::string sources;
  for (const char* fixture : {"exif-directory-past-block.jpg", "exif-directory-loop.jpg"}) {
    sources += " " + std::string(DROPSHRINK_FIXTURES) + "/metadata/" + fixture;
  }
  // Standard tables at the top quality make these small pictures larger than their sources.
  const SplitRun run = RunSplit(Cli() + " --keep-metadata --skip-larger -q 100 --no-optimize -o " +
                                    dir.Path().string() + sources,
                                dir.File("err"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("0 converted, 0 failed, 2 skipped"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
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

struct OutgrownCase {
  const char* name;
  const char* make;
  // Tags that fit the source but, with what the output adds, no longer one JPEG segment.
  std::string tags;
};

// An EXIF block that outgrows a JPEG segment once fitted to the output is left out whole, with a
// warning, never cut down by a tag that goes missing without a word; an XMP packet still arrives.
TEST(KeepMetadataTest, AnExifBlockThatOutgrowsASegmentIsLeftOutWhole) {
  const auto file = [](const char* tag, int bytes) {
    return "'-" + std::string(tag) + "<=" + std::to_string(bytes) + ".txt'";
  };
  const std::vector<OutgrownCase> cases = {
      // 65520 bytes of APP1 in the source: the sizes the output adds push it over.
      {"photo.jpg", "cjpeg \"$pnm\" >\"$source\"", file("UserComment", 65330)},
      {"photo.png", "convert \"$pnm\" \"$source\"", file("UserComment", 200000)},
      {"photo.tif", "convert \"$pnm\" -compress none \"$source\"",
       file("ImageDescription", 100000)},
  };
  for (const OutgrownCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::string source = dir.File(c.name);
    ASSERT_EQ(RunCommand(std::string(kPicture) + dir.File("picture.ppm") + " && cd " +
                         dir.Path().string() +
                         " && for n in 65330 100000 200000; do head -c $n /dev/zero | tr '\\0' "
                         "c >$n.txt; done && pnm=" +
                         dir.File("picture.ppm") + " source=" + source + " && " + c.make)
                  .status,
              0);
    ASSERT_TRUE(WriteTags("-Model='Pixel 7' -XMP-dc:Creator=Ada " + c.tags, source));

    const SplitRun run = RunSplit(Cli() + " --keep-metadata " + source, dir.File("err"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "dropshrink-cli: warning: " + source +
                           ": its EXIF or XMP is too large for a JPEG file and was left out\n");
    EXPECT_EQ(ExiftoolValues("-EXIF:ExifByteOrder -EXIF:Model -XMP-dc:Creator -Warning",
                             dir.File("photo_压缩.jpg")),
              "-\t-\tAda\t-");
  }
}

// The program carries the ICC profile itself, so no profile chunk, damaged or many, costs the
// camera data: a profile whose size field lies, and 255 chunks of 65000 bytes each, which took
// seconds to join, give the EXIF at once.
TEST(KeepMetadataTest, ProfileChunksCostNoCameraDataAndNoTime) {
  ScopedTempDir dir;
  const std::string plain = dir.File("plain.jpg");
  ASSERT_EQ(RunCommand(std::string(kPicture) + dir.File("picture.ppm") + " && cjpeg " +
                       dir.File("picture.ppm") + " >" + plain)
                .status,
            0);
  ASSERT_TRUE(WriteTags("-Model='Pixel 7' -GPSLatitude=48.8584 -GPSLatitudeRef=N", plain));
  const auto jpeg = ReadBytes(plain);
  // A profile header whose size field says 5000 bytes; the chunk holds 200.
  testing::MetadataBytes lying(200);
  lying[2] = 0x13;
  lying[3] = 0x88;
  lying[36] = 'a';
  lying[37] = 'c';
  lying[38] = 's';
  lying[39] = 'p';
  testing::WriteBytes(dir.File("lying.jpg"),
                      testing::WithMarker(jpeg, 0xE2, testing::IccMarker(1, 1, lying)));
  testing::MetadataBytes many = jpeg;
  for (int chunk = 255; chunk >= 1; --chunk) {
    many = testing::WithMarker(many, 0xE2,
                               testing::IccMarker(chunk, 255, testing::MetadataBytes(65000)));
  }
  testing::WriteBytes(dir.File("many.jpg"), many);

  for (const char* name : {"lying", "many"}) {
    SCOPED_TRACE(name);
    const std::string source = dir.File(std::string(name) + ".jpg");
    const auto start = std::chrono::steady_clock::now();
    const SplitRun run = RunSplit(Cli() + " --keep-metadata " + source, dir.File("err"));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(
        ExiftoolValues("-EXIF:Model -EXIF:GPSLatitude", dir.File(std::string(name) + "_压缩.jpg")),
        "Pixel 7\t48.8584");
    // Without the camera data it takes a tenth of a second.
    EXPECT_LT(took.count(), 3.0);
  }
}

// A HEIC file's EXIF as exiftool writes it, which exiv2 does not find, arrives as from any other
// format.
TEST(KeepMetadataTest, HeicCameraDataArrives) {
  ScopedTempDir dir;
  const std::string source = dir.File("photo.heic");
  ASSERT_EQ(RunCommand(std::string(kPicture) + dir.File("picture.png") + " && heif-enc -q 50 " +
                       dir.File("picture.png") + " -o " + source + " >/dev/null")
                .status,
            0);
  ASSERT_TRUE(WriteTags(kPhoneTags, source));
  const SplitRun run = RunSplit(Cli() + " --keep-metadata " + source, dir.File("err"));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  // The pixels are stored upright: the XMP's orientation 6 is only a tag here.
  EXPECT_EQ(ExiftoolValues("-File:ImageWidth -EXIF:DateTimeOriginal -EXIF:Model -EXIF:GPSLatitude "
                           "-EXIF:Orientation -EXIF:ExifImageWidth -XMP-dc:Creator",
                           dir.File("photo_压缩.jpg")),
            "40\t2021:07:14 09:26:53\tPixel 7\t48.8584\t1\t40\tAda");
}

}  // namespace
}  // namespace dropshrink
