// dropshrink-cli as a user runs it, and its output against the pipeline a user
// would pick instead: djpeg | cjpeg -quality 75 -optimize.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/ConversionOptions.h"
#include "engine/jpeg/JpegCodec.h"
#include "tests/cli/CliRun.h"
#include "tests/support/Bitmap.h"
#include "tests/support/CjpegReference.h"
#include "tests/support/Files.h"
#include "tests/support/PhotoLike.h"
#include "tests/support/PhotoMetadata.h"
#include "tests/support/PngChunks.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/UniformGreyPng.h"

extern char** environ;

namespace dropshrink {
namespace {

using testing::Capture;
using testing::Cli;
using testing::CommandRun;
using testing::ReadBytes;
using testing::RunCommand;
using testing::RunSplit;
using testing::ScopedTempDir;
using testing::SplitRun;

// Every file and folder below `top`, as paths relative to it, sorted.
std::vector<std::string> Tree(const std::filesystem::path& top) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
    paths.push_back(std::filesystem::relative(entry.path(), top).string());
  }
  std::ranges::sort(paths);
  return paths;
}

// Smooth shading with fine detail on top, like a photograph, at odd sizes so
// the partial blocks at the edges count too.
void WritePhotoLike(const std::string& path, bool colour) {
  constexpr int kWidth = 333, kHeight = 251;
  RasterImage image;
  ASSERT_TRUE(image.Create(kWidth, kHeight, colour ? 24 : 8, 0));
  std::uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = image.Row(y);
    for (int x = 0; x < kWidth * (colour ? 3 : 1); ++x) {
      noise = noise * 1103515245u + 12345u;
      const double shade = 128 + 90 * std::sin(x * 0.03 + (x % 3)) * std::cos(y * 0.021);
      row[x] = static_cast<std::uint8_t>(std::clamp(shade + (noise >> 28), 0.0, 255.0));
    }
  }
  JpegCodec codec;
  ASSERT_EQ(codec.Write(path.c_str(), image, 92, colour ? 1 : 0, 0, 0, nullptr), 1);
}

TEST(CliTest, OutputIsByteForByteThePipelinesOutput) {
  ScopedTempDir dir;
  WritePhotoLike(dir.File("colour.jpg"), true);
  WritePhotoLike(dir.File("grey.jpg"), false);
  std::filesystem::create_directory(dir.Path() / "out");

  const CommandRun run = RunCommand(Cli() + " -o " + dir.File("out") + " " +
                                    dir.File("colour.jpg") + " " + dir.File("grey.jpg"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("colour_压缩.jpg: Succeeded"), std::string::npos) << run.output;

  // A grey source is written in colour, as djpeg -rgb hands it to cjpeg.
  ASSERT_EQ(RunCommand("djpeg " + dir.File("colour.jpg") + " | cjpeg -quality 75 -optimize > " +
                       dir.File("colour-ref.jpg"))
                .status,
            0);
  ASSERT_EQ(RunCommand("djpeg -rgb " + dir.File("grey.jpg") + " | cjpeg -quality 75 -optimize > " +
                       dir.File("grey-ref.jpg"))
                .status,
            0);
  const auto colourOut = ReadBytes(dir.File("out/colour_压缩.jpg"));
  const auto greyOut = ReadBytes(dir.File("out/grey_压缩.jpg"));
  ASSERT_FALSE(colourOut.empty());
  EXPECT_TRUE(colourOut == ReadBytes(dir.File("colour-ref.jpg")));
  EXPECT_TRUE(greyOut == ReadBytes(dir.File("grey-ref.jpg")));
}

// A portrait phone photo, stored on its side with an EXIF orientation and a wide-gamut profile
// over three markers, comes out upright with its profile: what djpeg, pnmflip and cjpeg -icc make.
TEST(CliTest, APhonePhotoComesOutUprightWithItsProfile) {
  ScopedTempDir dir;
  WritePhotoLike(dir.File("sideways.jpg"), true);
  const testing::MetadataBytes profile = testing::Profile(150'000);
  testing::WriteBytes(dir.File("p3.icc"), profile);
  ASSERT_EQ(RunCommand("djpeg " + dir.File("sideways.jpg") + " | cjpeg -quality 92 -icc " +
                       dir.File("p3.icc") + " > " + dir.File("with-profile.jpg"))
                .status,
            0);
  const testing::MetadataBytes exif = testing::ExifBlock({.orientation = 6, .bigEndian = true});
  testing::WriteBytes(dir.File("phone.jpg"),
                      testing::WithMarker(ReadBytes(dir.File("with-profile.jpg")), 0xE1,
                                          testing::ExifMarker(exif)));
  std::filesystem::create_directory(dir.Path() / "out");

  const CommandRun run = RunCommand(Cli() + " -o " + dir.File("out") + " " + dir.File("phone.jpg"));
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_EQ(RunCommand("djpeg " + dir.File("with-profile.jpg") +
                       " | pnmflip -cw | cjpeg -quality 75 -optimize -icc " + dir.File("p3.icc") +
                       " > " + dir.File("reference.jpg"))
                .status,
            0);
  const auto output = ReadBytes(dir.File("out/phone_压缩.jpg"));
  ASSERT_FALSE(output.empty());
  EXPECT_TRUE(output == ReadBytes(dir.File("reference.jpg")));
}

// Today's phone photos: a HEIC and an AVIF come out as heif-convert's pictures through cjpeg.
TEST(CliTest, HeicAndAvifPhotosConvert) {
  ScopedTempDir dir;
  std::filesystem::create_directory(dir.Path() / "out");
  for (const std::string name : {"rgb10.heic", "rgb8.avif"}) {
    SCOPED_TRACE(name);
    const std::string source = std::string(DROPSHRINK_FIXTURES) + "/heif/" + name;
    const std::string stem = name.substr(0, name.find('.'));
    const CommandRun run = RunCommand(Cli() + " -o " + dir.File("out") + " " + source);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(
        RunCommand("heif-convert " + source + " " + dir.File("reference.png") +
                   " >/dev/null && pngtopnm " + dir.File("reference.png") +
                   " | pnmdepth 255 | cjpeg -quality 75 -optimize > " + dir.File("reference.jpg"))
            .status,
        0);
    const auto output = ReadBytes(dir.File("out/" + stem + "_压缩.jpg"));
    ASSERT_FALSE(output.empty());
    EXPECT_TRUE(output == ReadBytes(dir.File("reference.jpg")));
  }
}

// A WebP photo, as the web saves them, comes out as dwebp and cjpeg make it.
TEST(CliTest, AWebpPhotoIsByteForByteThePipelinesOutput) {
  ScopedTempDir dir;
  WritePhotoLike(dir.File("photo.jpg"), true);
  ASSERT_EQ(
      RunCommand("cwebp -quiet -q 80 " + dir.File("photo.jpg") + " -o " + dir.File("photo.webp"))
          .status,
      0);
  std::filesystem::create_directory(dir.Path() / "out");

  const CommandRun run =
      RunCommand(Cli() + " -o " + dir.File("out") + " " + dir.File("photo.webp"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("photo_压缩.jpg: Succeeded"), std::string::npos) << run.output;
  ASSERT_EQ(RunCommand("dwebp -quiet -ppm " + dir.File("photo.webp") +
                       " -o - | cjpeg -quality 75 -optimize > " + dir.File("reference.jpg"))
                .status,
            0);
  const auto output = ReadBytes(dir.File("out/photo_压缩.jpg"));
  ASSERT_FALSE(output.empty());
  EXPECT_TRUE(output == ReadBytes(dir.File("reference.jpg")));
}

// Converted and skipped files are reported on standard output; failures and usage errors, which
// are errors, on standard error.
TEST(CliTest, ExitStatusAndStreamTellWhatHappened) {
  ScopedTempDir dir;
  WritePhotoLike(dir.File("a.b.jpg"), true);
  testing::WriteBytes(dir.File("notes.txt"), {'n'});
  const testing::Bytes source = ReadBytes(dir.File("a.b.jpg"));
  const std::string a = " " + dir.File("a.b.jpg");
  const std::string out = " -o " + dir.Path().string();
  struct Case {
    std::string arguments;
    int status;
    std::string printed;
    bool onStandardError;
  };
  const Case cases[] = {
      {out + a, 0, "a.b_压缩.jpg: Succeeded", false},
      {a, 0, dir.File("a.b_压缩.jpg") + ": Succeeded", false},
      {out + a + " " + dir.File("none.png"), 1, "none_压缩.jpg: SourceMissing", true},
      {" -o " + dir.File("no-folder") + a, 1, "WriteFailed", true},
      {" " + dir.File("notes.txt"), 0, "notes.txt: Skipped (not a picture name", false},
      {" --quiet" + out + a + " " + dir.File("none.png"), 1, "none_压缩.jpg: SourceMissing", true},
      {" --suffix ''" + a, 1, "WriteFailed (would replace a source picture)", true},
      {" --version", 0, "dropshrink-cli " DROPSHRINK_VERSION "\n", false},
      {" --help" + a, 0, "--skip-larger", false},
      {"", 2, "usage", true},
      {out, 2, "usage", true},
      {" -x" + out + a, 2, "invalid option -- 'x'", true},
      {" --bogus" + a, 2, "unrecognized option '--bogus'", true},
      {" -j 0" + out + a, 2, "usage", true},
      {out + " -j", 2, "usage", true},
      {" -q 101" + a, 2, "invalid quality '101'", true},
      {" --smoothing=-1" + a, 2, "invalid smoothing '-1'", true},
      {" --grey=1" + a, 2, "usage", true},
      {" --suffix a/b" + a, 2, "usage", true},
      {" -o ''" + a, 2, "usage", true},
      {" --format webp --progressive" + out + a, 2, "progressive is JPEG's alone", true},
      {" --format png" + a, 2, "invalid format 'png': must be jpeg, webp, avif or jxl", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const SplitRun run = RunSplit(Cli() + c.arguments, dir.File("stderr"));
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    const std::string& expected = c.onStandardError ? run.err : run.out;
    EXPECT_NE(expected.find(c.printed), std::string::npos) << run.out << run.err;
    if (c.arguments.starts_with(" --quiet")) {
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_TRUE(ReadBytes(dir.File("a.b.jpg")) == source);
}

// Every setting a user can change gives the file Debian's cjpeg writes with the same settings.
// Grey output is judged on a grey picture stored in colour: for it, our grey levels and cjpeg's
// luminance agree exactly, while for colour the two weight red, green and blue a little apart.
TEST(CliTest, SettingsGiveWhatCjpegWrites) {
  ScopedTempDir dir;
  testing::WriteBytes(dir.File("photo.bmp"), testing::Bitmap24(testing::PhotoLike(301, 203, 3)));
  testing::WriteBytes(dir.File("grey.bmp"), testing::Bitmap24(testing::PhotoLike(301, 203, 1)));
  const struct {
    std::string options;
    std::string source;
    JpegSettings settings;
  } cases[] = {
      {"", "photo", kApplicationSettings},
      {"-q 40", "photo", {.grey = false, .quality = 40, .optimizeCoding = true, .smoothing = 0}},
      {"-q10", "photo", {.grey = false, .quality = 10, .optimizeCoding = true, .smoothing = 0}},
      {"--quality=90 --no-optimize",
       "photo",
       {.grey = false, .quality = 90, .optimizeCoding = false, .smoothing = 0}},
      {"--smoothing 30",
       "photo",
       {.grey = false, .quality = 75, .optimizeCoding = true, .smoothing = 30}},
      {"--grey", "grey", {.grey = true, .quality = 75, .optimizeCoding = true, .smoothing = 0}},
      {"--grey -q 60 --smoothing=10",
       "grey",
       {.grey = true, .quality = 60, .optimizeCoding = true, .smoothing = 10}},
      {"--progressive",
       "photo",
       {.grey = false, .quality = 75, .optimizeCoding = true, .smoothing = 0, .progressive = true}},
      {"--progressive -q 40",
       "photo",
       {.grey = false, .quality = 40, .optimizeCoding = true, .smoothing = 0, .progressive = true}},
      {"--progressive --no-optimize -q 90",
       "photo",
       {.grey = false,
        .quality = 90,
        .optimizeCoding = false,
        .smoothing = 0,
        .progressive = true}},
      {"--grey --progressive",
       "grey",
       {.grey = true, .quality = 75, .optimizeCoding = true, .smoothing = 0, .progressive = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    std::filesystem::remove_all(dir.Path() / "out");
    std::filesystem::create_directory(dir.Path() / "out");
    const std::string source = dir.File(c.source + ".bmp");
    const CommandRun run =
        RunCommand(Cli() + " " + c.options + " -o " + dir.File("out") + " " + source);
    ASSERT_EQ(run.status, 0) << run.output;
    const testing::Bytes reference =
        testing::CjpegReferenceOf(source, dir.File("reference.jpg"), c.settings);
    ASSERT_FALSE(reference.empty());
    EXPECT_TRUE(ReadBytes(dir.File("out/" + c.source + "_压缩.jpg")) == reference);
  }
}

constexpr char kDeepFolder[] = "deep";

// A photo whose path is longer than the system takes, made one folder at a time under `top`, in
// kDeepFolder; its path.
std::string PhotoPastThePathLimit(const std::filesystem::path& top, const testing::Bytes& photo) {
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::path deep = top / kDeepFolder;
  std::filesystem::create_directory(deep);
  std::filesystem::current_path(deep);
  const std::string level(200, 'd');
  for (int i = 0; i < 24; ++i) {
    std::filesystem::create_directory(level);
    std::filesystem::current_path(level);
    deep /= level;
  }
  testing::WriteBytes("photo.jpg", photo);
  std::filesystem::current_path(home);
  return (deep / "photo.jpg").string();
}

TEST(CliTest, EveryFailedFileSaysWhy) {
  ScopedTempDir dir;
  WritePhotoLike(dir.File("photo.jpg"), true);
  const auto photo = ReadBytes(dir.File("photo.jpg"));
  testing::WriteBytes(dir.File("cut.jpg"), {photo.begin(), photo.begin() + 200});
  testing::WriteBytes(dir.File("notes.png"), {'n', 'o', 't', 'e', 's'});
  testing::WriteBytes(dir.File("wide.bmp"), testing::Bitmap24(testing::PhotoLike(65501, 1, 3)));
  testing::WriteBytes(dir.File("huge.png"),
                      testing::WithPngSize(testing::UniformGreyPng(1), 1000001, 1));
  const std::string deep = PhotoPastThePathLimit(dir.Path(), photo);
  struct Case {
    std::string command;
    std::string printed;
  };
  const std::string out = " -o " + dir.Path().string() + " ";
  const Case cases[] = {
      {Cli() + out + dir.File("none.png"), "none_压缩.jpg: SourceMissing (no such file)"},
      {Cli() + out + dir.File("cut.jpg"), "cut_压缩.jpg: SourceUnreadable (truncated JPEG data)"},
      {Cli() + out + dir.File("notes.png"),
       "notes_压缩.jpg: SourceUnreadable (not a picture of a format this program reads)"},
      {Cli() + " -o " + dir.File("no-folder") + " " + dir.File("photo.jpg"),
       "photo_压缩.jpg: WriteFailed (cannot write to " + dir.File("no-folder/photo_压缩.jpg") +
           ": No such file or directory)"},
      // The file size limit stops the pixel store, not the source: the run says which limit.
      {"sh -c 'ulimit -f 64; exec " + Cli() + out + dir.File("photo.jpg") + "'",
       "photo_压缩.jpg: TempFolderFailed (file size limit reached for the pixel store in " +
           dir.Path().string() + "/)"},
      // Wider than a JPEG file can be.
      {Cli() + out + dir.File("wide.bmp"),
       "wide_压缩.jpg: SourceUnreadable (picture too large (65501 x 1))"},
      {Cli() + out + dir.File("huge.png"),
       "huge_压缩.jpg: SourceUnreadable (picture too large (1000001 x 1))"},
      {Cli() + out + deep, "SourceUnreadable (path longer than the system allows)"},
      // A walk names the folders it cannot go into, however deep.
      {Cli() + " -r -n " + dir.File(kDeepFolder),
       "cannot read the folder " + dir.File(kDeepFolder)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const CommandRun run = RunCommand(c.command);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.printed), std::string::npos) << run.output;
  }
  // Too deep for the folder's own removal, which goes by whole paths.
  EXPECT_EQ(RunCommand("rm -rf " + dir.File(kDeepFolder)).status, 0);
}

// Where /tmp keeps its files in memory, pixel stores go to /var/tmp; a temporary folder without
// room for a picture's store says so before anything is written. Each needs a mount of its own,
// made in a mount namespace where the system allows one.
TEST(CliTest, StoresStayOutOfMemoryAndAFolderWithoutRoomSaysSoAtOnce) {
  if (RunCommand("unshare -m sh -c 'mount -t tmpfs -o size=1m tmpfs /mnt'").status != 0) {
    GTEST_SKIP() << "no mount namespace for this user";
  }
  ScopedTempDir dir;
  testing::WriteBytes(dir.File("big.png"), testing::UniformGreyPng(3000));
  std::filesystem::create_directory(dir.Path() / "small");
  // Run from the folder, with a copy of the program in it: both stay at hand when a tmpfs is
  // mounted over /tmp above them, which would hide a build under /tmp.
  std::filesystem::copy_file(Cli(), dir.Path() / "dropshrink-cli");
  const std::string cli = "./dropshrink-cli";
  const auto inMountNamespace = [&](const std::string& mount, const std::string& environment) {
    return RunCommand("unshare -m sh -c 'cd " + dir.Path().string() + " && mount -t tmpfs -o " +
                      "size=4m tmpfs " + mount + " && " + environment + " " + cli +
                      " -o . big.png'");
  };
  const CommandRun full = inMountNamespace("small", "TMPDIR=small");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.output.find("big_压缩.jpg: TempFolderFailed (not enough temporary space for 3000 "
                             "x 3000 (9 MB) in small/; free space there or set TMPDIR to a "
                             "folder with room)"),
            std::string::npos)
      << full.output;
  // A read-only mount has room, but no file can be made there.
  const CommandRun readOnly =
      RunCommand("unshare -m sh -c 'cd " + dir.Path().string() +
                 " && mount --bind -o ro small small && TMPDIR=small " + cli + " -o . big.png'");
  EXPECT_EQ(readOnly.status, 1);
  EXPECT_NE(readOnly.output.find("big_压缩.jpg: TempFolderFailed (no usable temporary folder at "
                                 "small/: Read-only file system; set TMPDIR to a folder that "
                                 "takes new files)"),
            std::string::npos)
      << readOnly.output;
  const CommandRun spilled = inMountNamespace("/tmp", "env -u TMPDIR");
  EXPECT_EQ(spilled.status, 0) << spilled.output;
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "big_压缩.jpg"));
}

TEST(CliTest, ParallelConversionsReportInInputOrderAndMatchOneAtATime) {
  ScopedTempDir dir;
  std::string arguments;
  for (int i = 0; i < 6; ++i) {
    // Built by appending: GCC 12 warns falsely of overlapping copies in "p" + a temporary.
    const std::string name = std::string("p").append(std::to_string(i)).append(".jpg");
    WritePhotoLike(dir.File(name), i % 2 == 0);
    arguments.append(" ").append(dir.File(name));
  }
  arguments += " " + dir.File("missing.jpg");
  std::filesystem::create_directory(dir.Path() / "one");
  std::filesystem::create_directory(dir.Path() / "many");

  const CommandRun one = RunCommand(Cli() + " -j 1 -o " + dir.File("one") + arguments);
  const CommandRun many = RunCommand(Cli() + " -j 4 -o " + dir.File("many") + arguments);
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(many.status, 1);
  std::size_t at = 0;
  for (int i = 0; i < 6; ++i) {
    // Appended, not built with "p" + ...: GCC 12 warns wrongly of an overlapping copy there.
    std::string name = "p";
    name += std::to_string(i) + "_压缩.jpg";
    at = many.output.find(name + ": Succeeded", at);
    ASSERT_NE(at, std::string::npos) << many.output;
    EXPECT_TRUE(ReadBytes(dir.File("one/" + name)) == ReadBytes(dir.File("many/" + name)));
  }
  EXPECT_NE(many.output.find("missing_压缩.jpg: SourceMissing", at), std::string::npos);
  // Six pictures and two folders; nothing temporary left anywhere.
  EXPECT_EQ(dir.Files().size(), 8u);
  for (const char* folder : {"one", "many"}) {
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / folder), {}), 6);
  }
}

// Files in `folder` whose names start with `prefix`.
std::vector<std::string> FilesStartingWith(const std::filesystem::path& folder,
                                           const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) found.push_back(name);
  }
  return found;
}

// Whether the process has a pixel store open whose name is gone: its conversion is under way.
// Between the store's creation and the removal of its name only a killed run leaves the name,
// which the next run removes.
bool HoldsAStore(pid_t process) {
  std::error_code error;
  const std::filesystem::path open = "/proc/" + std::to_string(process) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(open, error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (target.find("RVKCLASS") != std::string::npos && target.ends_with(" (deleted)")) {
      return true;
    }
  }
  return false;
}

// Starts dropshrink-cli with its output thrown away, sends `signal` `delay` after its conversion is
// under way (after it started, without `underWay`) and returns how it ended. A run that outlives
// its deadline is killed and reported as -1.
int RunAndSignal(const std::vector<std::string>& arguments, int signal,
                 std::chrono::milliseconds delay, bool underWay) {
  std::vector<std::string> words = {Cli()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // However slow the machine, the signal lands in the conversion, not before it.
  for (int waited = 0; underWay && waited < 10000 && !HoldsAStore(child); ++waited) {
    if (waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(delay);
  kill(child, signal);
  for (int waited = 0; waited < 2000; ++waited) {
    if (waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

// Interrupted at any point, the program leaves either the older output byte for byte or the
// complete new one, and caught signals end it with 128 + the signal and no half-written output.
// A signal can still end it the default way before the handler is set or once the work is done.
// Not even a killed run leaves its pixel store or a partial output behind, with or without
// --skip-larger, which looks at the output's size before it may replace the destination.
TEST(CliTest, AnInterruptedRunLeavesNothingBehind) {
  ScopedTempDir dir;
  testing::WriteBytes(dir.File("big.bmp"), testing::Bitmap24(testing::PhotoLike(3000, 2000, 3)));
  std::filesystem::create_directory(dir.Path() / "out");
  const std::string destination = dir.File("out/big_压缩.jpg");
  const std::vector<std::string> plain = {"-o", dir.File("out"), dir.File("big.bmp")};
  const std::vector<std::string> keepingSmaller = {"--skip-larger", "-o", dir.File("out"),
                                                   dir.File("big.bmp")};
  ASSERT_EQ(RunCommand(Cli() + " -o " + dir.File("out") + " " + dir.File("big.bmp")).status, 0);
  const testing::Bytes complete = ReadBytes(destination);
  const testing::Bytes older = {0xFF, 0xD8, 'o', 'l', 'd', 0xFF, 0xD9};

  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    bool caught = false;
    bool skipLarger = false;
    // At the start, then ever later into the conversion.
    for (const int delay : {-1, 0, 10, 30, 60, 100, 150, 250, 400}) {
      skipLarger = !skipLarger;
      SCOPED_TRACE(std::string(strsignal(signal)) + " " +
                   (delay < 0 ? std::string("at the start")
                              : std::to_string(delay) + " ms into the conversion") +
                   (skipLarger ? " with --skip-larger" : ""));
      testing::WriteBytes(destination, older);
      const int status = RunAndSignal(skipLarger ? keepingSmaller : plain, signal,
                                      std::chrono::milliseconds(std::max(delay, 0)), delay >= 0);
      ASSERT_NE(status, -1) << "still running after its deadline";
      const bool interrupted = WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal;
      const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == signal;
      const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      EXPECT_TRUE(interrupted || killed || finished) << status;
      caught = caught || interrupted;
      // A signal that lands after the rename finds the new output already complete.
      const testing::Bytes left = ReadBytes(destination);
      EXPECT_TRUE(left == older || left == complete);
      EXPECT_TRUE(FilesStartingWith(dir.Path(), "RVKCLASS").empty());
      // The output has no name until it is complete.
      EXPECT_TRUE(FilesStartingWith(dir.File("out"), ".dropshrink-").empty());
    }
    if (signal != SIGKILL) {
      EXPECT_TRUE(caught) << strsignal(signal) << " never landed mid-run";
    }
  }
}

// Two sources with one output name: they run in list order even in parallel, so the later one's
// output is what remains, and the user is told.
TEST(CliTest, SourcesSharingAnOutputRunInListOrder) {
  ScopedTempDir dir;
  // The earlier source is the slow one, so a parallel run that ignored the order would end with
  // its output.
  testing::WriteBytes(dir.File("a.bmp"), testing::Bitmap24(testing::PhotoLike(1600, 1200, 3)));
  WritePhotoLike(dir.File("a.jpg"), true);
  for (const char* folder : {"alone", "both"})
    std::filesystem::create_directory(dir.Path() / folder);
  ASSERT_EQ(RunCommand(Cli() + " -o " + dir.File("alone") + " " + dir.File("a.jpg")).status, 0);

  const CommandRun run = RunCommand(Cli() + " -j 2 -o " + dir.File("both") + " " +
                                    dir.File("a.bmp") + " " + dir.File("a.jpg"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("warning: " + dir.File("a.bmp") + " and " + dir.File("a.jpg")),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(ReadBytes(dir.File("both/a_压缩.jpg")) == ReadBytes(dir.File("alone/a_压缩.jpg")));
}

// One output reached by several spellings is one output: the jobs that write it run in list order,
// and the warning and the summary, given once they have run, name and count the output that was
// in fact kept. A source
// named again for its own output is converted once.
TEST(CliTest, OneOutputHoweverItsNameIsSpelt) {
  const struct Case {
    std::string arguments;
    // The source whose output the destination must hold, byte for byte.
    std::string kept;
    std::string destination;
    int status;
    std::string summary;
    // A line of standard output, when one is to be there.
    std::string line;
    // The whole of standard error, but for lines of failed files.
    std::string warnings;
  } cases[] = {
      // The earlier source is the slow one, so a parallel run that took the two names for two
      // outputs would end with its output.
      {"-j 2 ./a/x.bmp a/x.jpg", "a/x.jpg", "a/x_压缩.jpg", 0,
       "1 converted, 1 replaced, 0 failed, 0 skipped", "",
       "dropshrink-cli: warning: ./a/x.bmp and a/x.jpg both write a/x_压缩.jpg; the output of "
       "a/x.jpg is kept\n"},
      {"a/../a/x.jpg a/x.jpg ./a/x.jpg", "a/x.jpg", "a/x_压缩.jpg", 0,
       "1 converted, 0 failed, 2 skipped",
       "./a/x.jpg -> ./a/x_压缩.jpg: Skipped (the same file as a/../a/x.jpg, named before)", ""},
      // The later source fails: the earlier one's output is kept, and no warning says otherwise.
      {"-j 2 a/x.bmp a/x.png", "a/x.bmp", "a/x_压缩.jpg", 1, "1 converted, 1 failed, 0 skipped", "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ScopedTempDir dir;
    std::filesystem::create_directory(dir.Path() / "a");
    std::filesystem::create_directory(dir.Path() / "alone");
    testing::WriteBytes(dir.File("a/x.bmp"), testing::Bitmap24(testing::PhotoLike(1600, 1200, 3)));
    WritePhotoLike(dir.File("a/x.jpg"), true);
    testing::WriteBytes(dir.File("a/x.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0});
    const std::string cd = "cd " + dir.Path().string() + " && ";
    ASSERT_EQ(RunCommand(cd + Cli() + " -o alone " + c.kept).status, 0);

    const SplitRun run = RunSplit(cd + Cli() + " " + c.arguments, dir.File("err"));
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
    // The summary counts the output the disk holds, not one a later source replaced.
    EXPECT_NE(run.out.find(std::to_string(std::filesystem::file_size(dir.File(c.destination))) +
                           " bytes after\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
    std::string warnings;
    for (std::size_t at = 0, end; at < run.err.size(); at = end + 1) {
      end = run.err.find('\n', at);
      const std::string line = run.err.substr(at, end - at + 1);
      if (line.starts_with("dropshrink-cli: ")) warnings += line;
    }
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_TRUE(ReadBytes(dir.File(c.destination)) == ReadBytes(dir.File("alone/x_压缩.jpg")));
  }
}

// Every file below `top` with its bytes, links as the text they hold.
std::map<std::string, testing::Bytes> Contents(const std::filesystem::path& top) {
  std::map<std::string, testing::Bytes> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
    const std::string name = std::filesystem::relative(entry.path(), top).string();
    if (entry.is_symlink()) {
      const std::string target = std::filesystem::read_symlink(entry.path()).string();
      contents[name] = {target.begin(), target.end()};
    } else if (entry.is_regular_file()) {
      contents[name] = ReadBytes(entry.path().string());
    }
  }
  return contents;
}

// No output replaces a picture of the same run, however its name is spelt or reached, and an
// empty suffix, which names outputs like the photographs beside them, replaces no file at all.
// Every file there before the run is there after it byte for byte, whatever the job order.
TEST(CliTest, NoOutputReplacesASourceOrAnotherFile) {
  const std::string source = " WriteFailed (would replace a source picture)";
  const std::string exists = " WriteFailed (destination exists)";
  const struct Case {
    std::string arguments;
    std::vector<std::string> pictures;
    // A link's name and where it leads; a target ending in "=" makes a hard link instead.
    std::vector<std::pair<std::string, std::string>> links;
    std::vector<std::string> refused;
  } cases[] = {
      {"--suffix '' a.png a.jpg",
       {"a.png", "a.jpg"},
       {},
       {"a.png -> a.jpg:" + source, "a.jpg -> a.jpg:" + source}},
      {"--suffix '' -j 2 a.jpg a.png", {"a.png", "a.jpg"}, {}, {"a.png -> a.jpg:" + source}},
      {"--suffix '' a.jpeg a.jpg", {"a.jpeg", "a.jpg"}, {}, {"a.jpeg -> a.jpg:" + source}},
      {"--suffix '' a.JPG a.jpg", {"a.JPG", "a.jpg"}, {}, {"a.JPG -> a.jpg:" + source}},
      {"--suffix '' -o d2 d1/a.jpg d2/a.jpg",
       {"d1/a.jpg", "d2/a.jpg"},
       {},
       {"d1/a.jpg -> d2/a.jpg:" + source}},
      {"--suffix '' -o out ./a.png out//a.jpg",
       {"a.png", "out/a.jpg"},
       {},
       {"./a.png -> out/a.jpg:" + source}},
      // The output folder is left out of the walk, so its file is no source, but it exists.
      {"--suffix '' -r -o src/sub src",
       {"src/a.png", "src/sub/a.jpg"},
       {},
       {"src/a.png -> src/sub/a.jpg:" + exists}},
      {"--suffix '' a.bmp", {"a.bmp", "a.jpg"}, {}, {"a.bmp -> a.jpg:" + exists}},
      {"--suffix '' a.png b.png",
       {"a.png", "b.png", "photo.jpg"},
       {{"a.jpg", "photo.jpg"}, {"b.jpg", "nowhere.jpg"}},
       {"a.png -> a.jpg:" + exists, "b.png -> b.jpg:" + exists}},
      {"--suffix '' a.png photo.jpg",
       {"a.png", "photo.jpg"},
       {{"a.jpg", "photo.jpg"}},
       {"a.png -> a.jpg:" + source}},
      // A photo the user named like an output, named too: a walk would take it for an earlier
      // output of ours and leave it out.
      {"in/a.png in/a_压缩.jpg",
       {"in/a.png", "in/a_压缩.jpg"},
       {},
       {"in/a.png -> in/a_压缩.jpg:" + source}},
      {"-o out a.png keep.jpg",
       {"a.png", "keep.jpg"},
       {{"out/a_压缩.jpg", "keep.jpg="}},
       {"a.png -> out/a_压缩.jpg:" + source}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ScopedTempDir dir;
    for (const std::string& picture : c.pictures) {
      std::filesystem::create_directories((dir.Path() / picture).parent_path());
      WritePhotoLike(dir.File(picture), true);
    }
    std::filesystem::create_directories(dir.Path() / "out");
    for (const auto& [name, target] : c.links) {
      if (target.ends_with('=')) {
        std::filesystem::create_hard_link(dir.Path() / target.substr(0, target.size() - 1),
                                          dir.Path() / name);
      } else {
        std::filesystem::create_symlink(target, dir.Path() / name);
      }
    }
    const auto before = Contents(dir.Path());
    const SplitRun run =
        RunSplit("cd " + dir.Path().string() + " && " + Cli() + " " + c.arguments, dir.File("err"));
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    for (const std::string& refused : c.refused) {
      EXPECT_NE(run.err.find(refused), std::string::npos) << run.err;
    }
    const auto after = Contents(dir.Path());
    for (const auto& [name, bytes] : before) {
      ASSERT_TRUE(after.contains(name)) << name;
      EXPECT_TRUE(after.at(name) == bytes) << name;
    }
  }
}

// An older output is replaced with its permission bits and, where the runner may give it, its
// owner; a file whose bits deny the runner writing is left alone, even when the runner is root.
TEST(CliTest, AReplacedOutputKeepsItsPermissionsAndAReadOnlyOneStays) {
  ScopedTempDir dir;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) WritePhotoLike(dir.File(name), true);
  std::filesystem::create_directory(dir.Path() / "out");
  const testing::Bytes older = {0xFF, 0xD8, 'o', 'l', 'd', 0xFF, 0xD9};
  const struct {
    std::string name;
    mode_t mode;
  } outputs[] = {{"out/a_压缩.jpg", 0600}, {"out/b_压缩.jpg", 0444}, {"out/c_压缩.jpg", 0666}};
  for (const auto& output : outputs) {
    testing::WriteBytes(dir.File(output.name), older);
    ASSERT_EQ(chmod(dir.File(output.name).c_str(), output.mode), 0);
  }
  // Root may hand the older file to someone else, whose it must stay.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(dir.File("out/c_压缩.jpg").c_str(), 1000, 1000), 0);
  }

  const SplitRun run = RunSplit(Cli() + " -o " + dir.File("out") + " " + dir.File("a.jpg") + " " +
                                    dir.File("b.jpg") + " " + dir.File("c.jpg"),
                                dir.File("err"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("b_压缩.jpg: WriteFailed (destination is read-only)"), std::string::npos)
      << run.err;
  EXPECT_TRUE(ReadBytes(dir.File("out/b_压缩.jpg")) == older);
  for (const auto& output : outputs) {
    SCOPED_TRACE(output.name);
    struct stat info;
    ASSERT_EQ(stat(dir.File(output.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, output.mode);
    if (output.mode != 0444) {
      EXPECT_FALSE(ReadBytes(dir.File(output.name)) == older);
    }
  }
  struct stat given;
  ASSERT_EQ(stat(dir.File("out/c_压缩.jpg").c_str(), &given), 0);
  if (root) {
    EXPECT_EQ(given.st_uid, 1000u);
    EXPECT_EQ(given.st_gid, 1000u);
  }
  EXPECT_TRUE(FilesStartingWith(dir.File("out"), ".dropshrink-").empty());
}

// The same judged by the system for a user who is not root: run as nobody, a file of root's that
// others may only read stays, and nobody's own private one is replaced and stays private.
TEST(CliTest, ForAnOrdinaryUserTheSystemJudgesWhatIsReadOnly) {
  constexpr uid_t kNobody = 65534;
  if (geteuid() != 0 ||
      RunCommand("setpriv --reuid=65534 --regid=65534 --clear-groups true").status != 0) {
    GTEST_SKIP() << "cannot run as another user here";
  }
  ScopedTempDir dir;
  WritePhotoLike(dir.File("a.jpg"), true);
  WritePhotoLike(dir.File("b.jpg"), true);
  const testing::Bytes older = {0xFF, 0xD8, 'o', 'l', 'd', 0xFF, 0xD9};
  testing::WriteBytes(dir.File("a_压缩.jpg"), older);
  testing::WriteBytes(dir.File("b_压缩.jpg"), older);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.File("a_压缩.jpg").c_str(), 0644), 0);
  ASSERT_EQ(chown(dir.File("b_压缩.jpg").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(dir.File("b_压缩.jpg").c_str(), 0600), 0);

  const SplitRun run = RunSplit("setpriv --reuid=65534 --regid=65534 --clear-groups " + Cli() +
                                    " " + dir.File("a.jpg") + " " + dir.File("b.jpg"),
                                dir.File("err"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("a_压缩.jpg: WriteFailed (destination is read-only)"), std::string::npos)
      << run.err;
  EXPECT_TRUE(ReadBytes(dir.File("a_压缩.jpg")) == older);
  EXPECT_NE(run.out.find("b_压缩.jpg: Succeeded"), std::string::npos) << run.out;
  struct stat replaced;
  ASSERT_EQ(stat(dir.File("b_压缩.jpg").c_str(), &replaced), 0);
  EXPECT_EQ(replaced.st_mode & 07777, 0600u);
  EXPECT_EQ(replaced.st_uid, kNobody);
}

// A small tree of pictures, with a text file, a picture name of any case and a link that leads back
// up, which a walk must not follow.
void MakePictureTree(const ScopedTempDir& dir) {
  const std::filesystem::path in = dir.Path() / "in";
  std::filesystem::create_directories(in / "sub" / "deep");
  WritePhotoLike((in / "a.jpg").string(), true);
  for (const char* name : {"B.JPG", "sub/c.jpeg", "sub/deep/d.tif"}) {
    std::filesystem::copy_file(in / "a.jpg", in / name);
  }
  testing::WriteBytes((in / "notes.txt").string(), {'n'});
  std::filesystem::create_directory_symlink("..", in / "sub" / "up");
}

// A folder is walked like a folder dropped on the window: its pictures directly in it, or with -r
// the whole tree, with the subfolders made again under -o; other files pass without a word.
TEST(CliTest, FoldersAreWalkedLikeADroppedFolder) {
  const struct {
    std::string options;
    std::vector<std::string> written;
  } cases[] = {
      {"", {"in/B_压缩.jpg", "in/a_压缩.jpg"}},
      {"-r", {"in/B_压缩.jpg", "in/a_压缩.jpg", "in/sub/c_压缩.jpg", "in/sub/deep/d_压缩.jpg"}},
      {"-r --suffix .small",
       {"in/B.small.jpg", "in/a.small.jpg", "in/sub/c.small.jpg", "in/sub/deep/d.small.jpg"}},
      {"-r -o out",
       {"out/B_压缩.jpg", "out/a_压缩.jpg", "out/sub", "out/sub/c_压缩.jpg", "out/sub/deep",
        "out/sub/deep/d_压缩.jpg"}},
      {"-o out", {"out/B_压缩.jpg", "out/a_压缩.jpg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    ScopedTempDir dir;
    MakePictureTree(dir);
    std::filesystem::create_directory(dir.Path() / "out");
    const std::vector<std::string> before = Tree(dir.Path());
    const SplitRun run = RunSplit(
        "cd " + dir.Path().string() + " && " + Cli() + " " + c.options + " in", dir.File("stderr"));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find("notes"), std::string::npos) << run.out;
    std::vector<std::string> added;
    std::ranges::set_difference(Tree(dir.Path()), before, std::back_inserter(added));
    EXPECT_EQ(added, c.written) << run.out;
    // The summary counts what was written.
    const std::size_t pictures = c.written.size() > 2 ? 4 : 2;
    EXPECT_NE(run.out.find(std::to_string(pictures) + " converted, 0 failed, 0 skipped"),
              std::string::npos)
        << run.out;
  }
}

// An output folder inside the walked tree holds the last run's outputs: a second run must not
// convert them again into a folder nested one deeper.
TEST(CliTest, AnOutputFolderInsideTheTreeIsNotWalked) {
  ScopedTempDir dir;
  MakePictureTree(dir);
  const std::string command = Cli() + " -r -o " + dir.File("in/sub/small") + " " + dir.File("in");
  std::filesystem::create_directory(dir.Path() / "in" / "sub" / "small");
  for (int run = 0; run < 2; ++run) {
    const CommandRun second = RunCommand(command);
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("4 converted"), std::string::npos) << second.output;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "in" / "sub" / "small" / "sub" / "small"));
}

// Outputs beside their sources are found by the next walk: they are listed as skipped, never
// shrunk again, whatever the suffix; a shrunk copy named on its own is still converted.
TEST(CliTest, AWalkLeavesOurOwnOutputsOut) {
  for (const std::string suffix : {"_压缩", ".small"}) {
    SCOPED_TRACE(suffix);
    ScopedTempDir dir;
    MakePictureTree(dir);
    const std::string command =
        "cd " + dir.Path().string() + " && " + Cli() + " -r --suffix '" + suffix + "' in";
    ASSERT_EQ(RunCommand(command).status, 0);
    const std::vector<std::string> afterFirst = Tree(dir.Path());
    const SplitRun second = RunSplit(command, dir.File("stderr"));
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(Tree(dir.Path()), afterFirst) << "nothing new was written";
    EXPECT_NE(second.out.find("in/a" + suffix + ".jpg: Skipped (already a shrunk copy)"),
              std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("4 converted, 0 failed, 4 skipped"), std::string::npos) << second.out;

    const CommandRun named = RunCommand("cd " + dir.Path().string() + " && " + Cli() +
                                        " --suffix '" + suffix + "' in/a" + suffix + ".jpg");
    EXPECT_EQ(named.status, 0) << named.output;
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "in" / ("a" + suffix + suffix + ".jpg")));
  }
}

// A subfolder under -o that cannot be made fails the files meant for it, saying why; the others
// are still converted.
TEST(CliTest, ASubfolderThatCannotBeMadeFailsItsFiles) {
  ScopedTempDir dir;
  MakePictureTree(dir);
  std::filesystem::create_directory(dir.Path() / "out");
  testing::WriteBytes(dir.File("out/sub"), {'x'});
  const SplitRun run =
      RunSplit(Cli() + " -r -o " + dir.File("out") + " " + dir.File("in"), dir.File("stderr"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("c_压缩.jpg: WriteFailed (cannot make the folder " + dir.File("out/sub")),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("2 converted, 2 failed"), std::string::npos) << run.out;
}

TEST(CliTest, ADryRunListsTheOutputsAndWritesNothing) {
  ScopedTempDir dir;
  MakePictureTree(dir);
  // The output folder is there; its subfolders would be made.
  std::filesystem::create_directory(dir.Path() / "out");
  const std::vector<std::string> before = Tree(dir.Path());
  const SplitRun run = RunSplit(Cli() + " -n -r -o " + dir.File("out") + " " + dir.File("in") +
                                    " " + dir.File("in/notes.txt"),
                                dir.File("stderr"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Tree(dir.Path()), before);
  EXPECT_NE(
      run.out.find(dir.File("in/sub/deep/d.tif") + " -> " + dir.File("out/sub/deep/d_压缩.jpg")),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("4 to convert"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 skipped"), std::string::npos) << run.out;

  const SplitRun missing = RunSplit(Cli() + " -n " + dir.File("gone.jpg"), dir.File("stderr"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("gone_压缩.jpg: SourceMissing"), std::string::npos) << missing.err;
  EXPECT_EQ(Tree(dir.Path()), before);
}

// An output larger than its source is not kept, and an older output of that name stays byte for
// byte; a smaller one replaces it as usual.
TEST(CliTest, SkipLargerKeepsTheOlderOutput) {
  ScopedTempDir dir;
  WritePhotoLike(dir.File("small.jpg"), true);
  testing::WriteBytes(dir.File("big.bmp"), testing::Bitmap24(testing::PhotoLike(300, 200, 3)));
  std::filesystem::create_directory(dir.Path() / "out");
  const testing::Bytes older = {0xFF, 0xD8, 'o', 'l', 'd', 0xFF, 0xD9};
  testing::WriteBytes(dir.File("out/small_压缩.jpg"), older);
  testing::WriteBytes(dir.File("out/big_压缩.jpg"), older);

  const SplitRun run = RunSplit(Cli() + " --skip-larger -q 100 -o " + dir.File("out") + " " +
                                    dir.File("small.jpg") + " " + dir.File("big.bmp"),
                                dir.File("stderr"));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string small = std::to_string(std::filesystem::file_size(dir.File("small.jpg")));
  EXPECT_NE(
      run.out.find("small_压缩.jpg: Skipped (output larger than its source), " + small + " -> "),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("1 converted, 0 failed, 1 skipped"), std::string::npos) << run.out;
  EXPECT_TRUE(ReadBytes(dir.File("out/small_压缩.jpg")) == older);
  EXPECT_TRUE(ReadBytes(dir.File("out/big_压缩.jpg")) ==
              testing::CjpegReferenceOf(
                  dir.File("big.bmp"), dir.File("reference.jpg"),
                  {.grey = false, .quality = 100, .optimizeCoding = true, .smoothing = 0}));
  EXPECT_TRUE(FilesStartingWith(dir.File("out"), ".dropshrink-").empty());
}

// An existing file at an output's name stays as it is and its picture is skipped: one there before
// the run (also under an empty suffix, which otherwise refuses it as a failure), and one an earlier
// source of the same run wrote.
TEST(CliTest, KeepExistingLeavesTheFileThereAndSkipsThePicture) {
  ScopedTempDir dir;
  WritePhotoLike(dir.File("a.jpg"), true);
  testing::WriteBytes(dir.File("b.bmp"), testing::Bitmap24(testing::PhotoLike(64, 48, 3)));
  WritePhotoLike(dir.File("b.jpg"), false);
  std::filesystem::create_directory(dir.Path() / "out");
  const testing::Bytes older = {0xFF, 0xD8, 'o', 'l', 'd', 0xFF, 0xD9};
  testing::WriteBytes(dir.File("out/a_压缩.jpg"), older);
  const std::string skipped = ": Skipped (destination exists)";

  const SplitRun run = RunSplit("cd " + dir.Path().string() + " && " + Cli() +
                                    " --keep-existing -j 2 -o out a.jpg b.bmp b.jpg",
                                dir.File("err"));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(ReadBytes(dir.File("out/a_压缩.jpg")) == older);
  EXPECT_NE(run.out.find("a.jpg -> out/a_压缩.jpg" + skipped), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("b.jpg -> out/b_压缩.jpg" + skipped), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 converted, 0 failed, 2 skipped"), std::string::npos) << run.out;
  EXPECT_TRUE(ReadBytes(dir.File("out/b_压缩.jpg")) ==
              testing::CjpegReferenceOf(dir.File("b.bmp"), dir.File("reference.jpg"), {}));

  const SplitRun beside = RunSplit(
      "cd " + dir.Path().string() + " && " + Cli() + " --keep-existing --suffix '' b.bmp a.jpg",
      dir.File("err"));
  EXPECT_EQ(beside.status, 1) << beside.out << beside.err;
  EXPECT_NE(beside.out.find("b.bmp -> b.jpg" + skipped), std::string::npos) << beside.out;
  EXPECT_NE(beside.err.find("a.jpg -> a.jpg: WriteFailed (would replace a source picture)"),
            std::string::npos)
      << beside.err;
  EXPECT_NE(beside.out.find("0 converted, 1 failed, 1 skipped"), std::string::npos) << beside.out;
}

// The size cjpeg writes for `source` at each quality, index by quality.
std::vector<std::uint64_t> CjpegSizes(const std::string& source, const std::string& work,
                                      bool progressive) {
  std::vector<std::uint64_t> sizes(101, 0);
  for (int quality = kLowestBudgetQuality; quality <= 100; ++quality) {
    sizes[static_cast<std::size_t>(quality)] =
        testing::CjpegReferenceOf(source, work, {.quality = quality, .progressive = progressive})
            .size();
  }
  return sizes;
}

// A budget gives cjpeg's file at the highest quality whose cjpeg file fits, and the quality above
// it does not fit; a budget the -q value's file meets keeps that quality.
TEST(CliTest, AByteBudgetGivesCjpegsFileAtTheHighestQualityThatFits) {
  ScopedTempDir dir;
  const std::string source = dir.File("photo.bmp");
  testing::WriteBytes(source, testing::Bitmap24(testing::PhotoLike(301, 203, 3)));
  const std::vector<std::uint64_t> baseline = CjpegSizes(source, dir.File("ref.jpg"), false);
  const std::vector<std::uint64_t> progressive = CjpegSizes(source, dir.File("ref.jpg"), true);
  const struct {
    std::string options;
    int highest;
    bool progressive;
    // The budget: cjpeg's size at quality `at`, less `under`; or as spelt, when `at` is 0.
    int at;
    std::uint64_t under;
    std::string spelt;
    std::uint64_t bytes;
  } cases[] = {
      {"", 75, false, 40, 0, "", 0},
      {"", 75, false, 60, 1, "", 0},
      {"", 75, false, 75, 0, "", 0},
      {"-q 90", 90, false, 90, 1, "", 0},
      {"-q 100", 100, false, 10, 0, "", 0},
      {"-q 30", 30, false, 0, 0, "1M", 1048576},
      {"", 75, false, 0, 0, "6K", 6144},
      {"--progressive", 75, true, 50, 1, "", 0},
      {"--progressive --skip-larger -q 95", 95, true, 70, 1, "", 0},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint64_t>& sizes = c.progressive ? progressive : baseline;
    const std::uint64_t budget =
        c.at == 0 ? c.bytes : sizes[static_cast<std::size_t>(c.at)] - c.under;
    const std::string limit = c.at == 0 ? c.spelt : std::to_string(budget);
    SCOPED_TRACE(c.options + " --max-bytes " + limit);
    int chosen = c.highest;
    while (chosen > kLowestBudgetQuality && sizes[static_cast<std::size_t>(chosen)] > budget) {
      --chosen;
    }
    std::filesystem::remove_all(dir.Path() / "out");
    std::filesystem::create_directory(dir.Path() / "out");
    const CommandRun run = RunCommand(Cli() + " " + c.options + " --max-bytes " + limit + " -o " +
                                      dir.File("out") + " " + source);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(ReadBytes(dir.File("out/photo_压缩.jpg")) ==
                testing::CjpegReferenceOf(source, dir.File("ref.jpg"),
                                          {.quality = chosen, .progressive = c.progressive}))
        << "quality " << chosen;
  }
}

// A budget below the smallest output fails with both sizes and leaves no file; an output that
// fits the budget but is larger than its source is still skipped.
TEST(CliTest, AByteBudgetThatCannotBeMetWritesNothing) {
  ScopedTempDir dir;
  const std::string photo = dir.File("photo.bmp");
  testing::WriteBytes(photo, testing::Bitmap24(testing::PhotoLike(301, 203, 3)));
  const std::string small = dir.File("small.jpg");
  WritePhotoLike(small, true);
  const std::uint64_t smallest =
      testing::CjpegReferenceOf(photo, dir.File("ref.jpg"), {.quality = kLowestBudgetQuality})
          .size();
  const std::uint64_t smallestProgressive =
      testing::CjpegReferenceOf(photo, dir.File("ref.jpg"),
                                {.quality = kLowestBudgetQuality, .progressive = true})
          .size();
  std::filesystem::create_directory(dir.Path() / "out");
  const struct {
    std::string arguments;
    int status;
    std::string printed;
  } cases[] = {
      {"--max-bytes " + std::to_string(smallest - 1) + " " + photo, 1,
       "photo_压缩.jpg: WriteFailed (cannot reach " + std::to_string(smallest - 1) +
           " bytes (smallest: " + std::to_string(smallest) + " at quality 10))"},
      {"--progressive --keep-dates --max-bytes 1 " + photo, 1,
       "photo_压缩.jpg: WriteFailed (cannot reach 1 bytes (smallest: " +
           std::to_string(smallestProgressive) + " at quality 10))"},
      {"--skip-larger -q 100 --max-bytes 1M " + small, 0,
       "small_压缩.jpg: Skipped (output larger than its source)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandRun run = RunCommand(Cli() + " -o " + dir.File("out") + " " + c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.output.find(c.printed), std::string::npos) << run.output;
    EXPECT_TRUE(Tree(dir.Path() / "out").empty());
  }
}

// What `stat` prints for a file's access and modification times, to the nanosecond.
std::string StatTimes(const std::string& path) {
  return Capture("stat -c '%x|%y' '" + path + "'").output;
}

// With --keep-dates a written output takes its source's times as they were before it was read;
// an output not written keeps its own, and without the option an output is dated now.
TEST(CliTest, KeepDatesGivesTheOutputTheSourcesTimes) {
  ScopedTempDir dir;
  const std::string photo = dir.File("photo.jpg");
  WritePhotoLike(photo, true);
  ASSERT_EQ(RunCommand("touch -m -d '2001-02-03 04:05:06.123456789' " + photo +
                       " && touch -a -d "
                       "'2003-04-05 06:07:08.987654321' " +
                       photo)
                .status,
            0);
  const std::string sourceTimes = StatTimes(photo);
  ASSERT_NE(sourceTimes.find("2001-02-03 04:05:06.123456789"), std::string::npos) << sourceTimes;
  const std::string output = dir.File("out/photo_压缩.jpg");
  enum class Dated { LikeSource, AsBefore, Now };
  const struct {
    std::string options;
    Dated dated;
  } cases[] = {
      {"--keep-dates", Dated::LikeSource},
      {"--keep-dates --skip-larger -q 100", Dated::AsBefore},
      {"", Dated::Now},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    std::filesystem::remove_all(dir.Path() / "out");
    std::filesystem::create_directory(dir.Path() / "out");
    // An older output, dated apart from the source.
    testing::WriteBytes(output, {0xFF, 0xD8, 0xFF, 0xD9});
    ASSERT_EQ(RunCommand("touch -d '2010-01-01 00:00:00.5' '" + output + "'").status, 0);
    const std::string olderTimes = StatTimes(output);
    const CommandRun run =
        RunCommand(Cli() + " " + c.options + " -o " + dir.File("out") + " " + photo);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string times = StatTimes(output);
    EXPECT_EQ(times == sourceTimes, c.dated == Dated::LikeSource) << times;
    EXPECT_EQ(times == olderTimes, c.dated == Dated::AsBefore) << times;
  }
}

// A newline in a name would split the report line: the name is printed quoted instead, the way a
// shell reads it back, and the file is still converted under its real name.
TEST(CliTest, NamesWithControlCharactersArePrintedQuoted) {
  ScopedTempDir dir;
  std::filesystem::create_directory(dir.Path() / "in");
  WritePhotoLike(dir.File("in/new\nline.jpg"), true);
  WritePhotoLike(dir.File("in/bell\a.jpg"), true);
  const SplitRun run = RunSplit(Cli() + " " + dir.File("in"), dir.File("stderr"));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string in = dir.File("in");
  EXPECT_NE(run.out.find("'" + in + "/new'$'\\n''line_压缩.jpg': Succeeded"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("'" + in + "/bell'$'\\x07''.jpg' -> "), std::string::npos) << run.out;
  EXPECT_EQ(std::ranges::count(run.out, '\n'), 3) << run.out;
  EXPECT_EQ(std::ranges::count(run.out, '\a'), 0) << run.out;
  EXPECT_TRUE(std::filesystem::exists(dir.File("in/new\nline_压缩.jpg")));
}

// The bar goes to standard error and only when a person watches it there; a pipe or a log file
// gets results alone.
TEST(CliTest, AProgressBarOnlyOnATerminal) {
  ScopedTempDir dir;
  MakePictureTree(dir);
  const std::string command = Cli() + " -r -o " + dir.File("out") + " " + dir.File("in");
  std::filesystem::create_directory(dir.Path() / "out");
  const SplitRun piped = RunSplit(command, dir.File("stderr"));
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out.find_first_of("\r\033"), std::string::npos) << piped.out;

  // script gives the program a pseudo-terminal; standard output is sent to a file past it.
  const CommandRun terminal = RunCommand("script -qec \"" + command + " > " + dir.File("stdout") +
                                         "\" /dev/null < /dev/null");
  EXPECT_EQ(terminal.status, 0) << terminal.output;
  EXPECT_NE(terminal.output.find("/4 files"), std::string::npos) << terminal.output;
  EXPECT_NE(terminal.output.find("\r\033[K"), std::string::npos) << terminal.output;
  const testing::Bytes results = ReadBytes(dir.File("stdout"));
  EXPECT_EQ(std::ranges::count(results, '\n'), 5);
  EXPECT_EQ(std::ranges::count(results, '\033'), 0);
}

}  // namespace
}  // namespace dropshrink
