// dropshrink-cli started and run the way launchers, pipelines, limits and mounts leave a program:
// closed standard streams, a report nobody reads, a file-size limit, a killed earlier run, an
// overlay mount. Nothing a user has may be lost, and nothing may pass for what it is not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/support/Bitmap.h"
#include "tests/support/Files.h"
#include "tests/support/JpegFiles.h"
#include "tests/support/PhotoLike.h"
#include "tests/support/ScopedTempDir.h"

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

// Pictures and files that fail, in turns, so failure lines are printed while outputs are written.
std::vector<std::string> MixedSources(const ScopedTempDir& dir, int pictures) {
  const testing::Bytes bitmap = testing::Bitmap24(testing::PhotoLike(300, 200, 3));
  std::vector<std::string> sources;
  for (int i = 0; i < pictures; ++i) {
    const std::string picture = dir.File("photo" + std::to_string(i) + ".bmp");
    testing::WriteBytes(picture, bitmap);
    const std::string broken = dir.File("broken" + std::to_string(i) + ".png");
    testing::WriteBytes(broken, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    sources.push_back(picture);
    sources.push_back(broken);
  }
  return sources;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += " '" + word + "'";
  return joined;
}

// Names in `folder` that start with `prefix`.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  return names;
}

bool DecodesWithDjpeg(const std::string& file) {
  return RunCommand("djpeg '" + file + "' >/dev/null").status == 0;
}

// A launcher that closes standard input, output or error leaves their numbers to the first files
// the program opens. Every combination: each output is byte for byte a normal run's, and the exit
// status still says that some files failed.
TEST(OddConditionsTest, ClosedStandardStreamsTouchNoOutput) {
  ScopedTempDir dir;
  const std::vector<std::string> sources = MixedSources(dir, 6);
  std::filesystem::create_directory(dir.Path() / "normal");
  ASSERT_EQ(RunCommand(Cli() + " -j 3 -o " + dir.File("normal") + Joined(sources)).status, 1);
  const char* closings[] = {"0<&-",      "1>&-",      "2>&-",          "0<&- 1>&-",
                            "0<&- 2>&-", "1>&- 2>&-", "0<&- 1>&- 2>&-"};
  for (const char* closing : closings) {
    SCOPED_TRACE(closing);
    const std::string out = dir.File("out");
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    const CommandRun run =
        Capture("bash -c 'exec " + std::string(closing) + "; exec \"$0\" \"$@\"' " + Cli() +
                " -j 3 -o " + out + Joined(sources) + " 2>/dev/null; echo \"status $?\"");
    EXPECT_NE(run.output.find("status 1\n"), std::string::npos) << run.output;
    for (int i = 0; i < 6; ++i) {
      const std::string name = "photo" + std::to_string(i) + "_压缩.jpg";
      EXPECT_TRUE(DecodesWithDjpeg(out + "/" + name)) << name;
      EXPECT_TRUE(ReadBytes(out + "/" + name) == ReadBytes(dir.File("normal/" + name))) << name;
    }
    EXPECT_EQ(NamesStartingWith(out, "broken"), std::vector<std::string>{});
  }
}

// A report that cannot be written is an error, as for any tool that writes to standard output:
// a full device says so and ends non-zero; a reader that went away (head) ends the run at once
// with 128 + SIGPIPE, no further picture started and no partial file left.
TEST(OddConditionsTest, AReportThatCannotBeWrittenIsAnError) {
  ScopedTempDir dir;
  testing::WriteBytes(dir.File("photo.bmp"), testing::Bitmap24(testing::PhotoLike(64, 48, 3)));
  const SplitRun full = RunSplit(Cli() + " -o " + dir.Path().string() + " " +
                                     dir.File("photo.bmp") + " >/dev/full; echo \"status $?\"",
                                 dir.File("err"));
  EXPECT_EQ(full.out, "status 1\n");
  EXPECT_NE(full.err.find("dropshrink-cli: write error: No space left on device"),
            std::string::npos)
      << full.err;

  // Enough work that the run is still under way when head leaves.
  constexpr int kPictures = 400;
  ASSERT_EQ(
      RunCommand("convert " + dir.File("photo.bmp") + " -resize 400x300! " + dir.File("photo.jpg"))
          .status,
      0);
  std::filesystem::create_directory(dir.Path() / "many");
  std::filesystem::create_directory(dir.Path() / "out");
  for (int i = 0; i < kPictures; ++i) {
    std::filesystem::copy_file(dir.File("photo.jpg"),
                               dir.File("many/p" + std::to_string(i) + ".jpg"));
  }
  const CommandRun piped = Capture(
      "bash -c '\"$0\" -j 2 -o \"$1\" \"$2\" | head -2 >/dev/null; echo "
      "\"status ${PIPESTATUS[0]}\"' " +
      Cli() + " " + dir.File("out") + " " + dir.File("many"));
  EXPECT_EQ(piped.output, "status 141\n");
  const std::vector<std::string> outputs = NamesStartingWith(dir.File("out"), "p");
  EXPECT_LT(outputs.size(), static_cast<std::size_t>(kPictures));
  for (const std::string& output : outputs) {
    EXPECT_TRUE(DecodesWithDjpeg(dir.File("out/" + output))) << output;
  }
  EXPECT_EQ(NamesStartingWith(dir.File("out"), ".dropshrink-"), std::vector<std::string>{});
}

// Under a file-size limit (ulimit -f) the signal it raises no longer kills the run without a word:
// the picture whose output would pass the limit fails, saying why, and the rest convert.
TEST(OddConditionsTest, AFileSizeLimitFailsOnlyThePictureThatPassesIt) {
  ScopedTempDir dir;
  // Grey noise: its store is 160000 bytes, its grey output at quality 100 about 169000.
  const std::string header = "P5\n400 400\n255\n";
  testing::Bytes noise(header.begin(), header.end());
  std::uint32_t state = 1;
  for (int i = 0; i < 400 * 400; ++i) {
    state = state * 1103515245u + 12345u;
    noise.push_back(static_cast<unsigned char>(state >> 24));
  }
  testing::WriteBytes(dir.File("noise.pgm"), noise);
  ASSERT_EQ(RunCommand("convert " + dir.File("noise.pgm") + " " + dir.File("noise.png")).status, 0);
  testing::WriteBytes(dir.File("small.bmp"), testing::Bitmap24(testing::PhotoLike(64, 48, 3)));
  std::filesystem::create_directory(dir.Path() / "out");
  const SplitRun run =
      RunSplit("prlimit --fsize=165000 " + Cli() + " --grey -q 100 -o " + dir.File("out") + " " +
                   dir.File("noise.png") + " " + dir.File("small.bmp") + "; echo \"status $?\"",
               dir.File("err"));
  EXPECT_NE(run.out.find("status 1\n"), std::string::npos) << run.out << run.err;
  EXPECT_NE(run.err.find("noise_压缩.jpg: WriteFailed (file size limit reached while writing " +
                         dir.File("out/noise_压缩.jpg") + ")"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(DecodesWithDjpeg(dir.File("out/small_压缩.jpg")));
  EXPECT_EQ(NamesStartingWith(dir.File("out"), "noise"), std::vector<std::string>{});
  EXPECT_EQ(NamesStartingWith(dir.File("out"), ".dropshrink-"), std::vector<std::string>{});
}

// The pid of a process that has ended.
pid_t DeadProcess() {
  const CommandRun run = Capture("sh -c 'echo $$'");
  return static_cast<pid_t>(std::stol(run.output));
}

// SIGKILL cannot be caught: a killed run leaves its partial output beside the destination, and
// the name of a pixel store made a moment before its removal. The next run into those folders
// removes them, and only them: never a file a live run holds, one of another's, a link, or a name
// that is only like ours.
TEST(OddConditionsTest, ALaterRunRemovesWhatAKilledRunLeft) {
  ScopedTempDir dir;
  testing::WriteBytes(dir.File("photo.bmp"), testing::Bitmap24(testing::PhotoLike(64, 48, 3)));
  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  const std::string dead = std::to_string(DeadProcess());
  const std::string live = std::to_string(getpid());
  // Left by a dead run.
  const std::vector<std::string> deadRuns = {"out/.dropshrink-" + dead + "-0.tmp",
                                             "out/.dropshrink-" + dead + "-7.tmp", "RVKCLASS3.tmp"};
  for (const std::string& name : deadRuns) testing::WriteBytes(dir.File(name), {});
  testing::WriteBytes(dir.File(deadRuns[0]), {0xFF, 0xD8, 0xFF});
  chmod(dir.File("RVKCLASS3.tmp").c_str(), 0600);
  // Not proven left by a dead run of ours.
  const std::vector<std::string> kept = {
      "out/.dropshrink-" + live + "-0.tmp",    // its process is alive
      "out/.dropshrink-" + dead + "-1.tmp",    // held by a live process (below)
      "out/.dropshrink-" + dead + "-2.tmp",    // another user's
      "out/.dropshrink-" + dead + "-3.tmp",    // a link
      "out/.dropshrink-" + dead + ".tmp",      // no pid in its name
      "out/.dropshrink-" + dead + "-4.tmp.x",  // not a name of ours
      "RVKCLASS4.tmp",                         // not empty
      "RVKCLASS5.tmp",                         // readable by others, as a store never is
      "RVKCLASS6.tmp",                         // held by a live process (below)
  };
  for (const std::string& name : kept) testing::WriteBytes(dir.File(name), {});
  testing::WriteBytes(dir.File("RVKCLASS4.tmp"), {1});
  chmod(dir.File("RVKCLASS4.tmp").c_str(), 0600);
  chmod(dir.File("RVKCLASS5.tmp").c_str(), 0644);
  chmod(dir.File("RVKCLASS6.tmp").c_str(), 0600);
  std::filesystem::remove(dir.File(kept[3]));
  std::filesystem::create_symlink(dir.File("photo.bmp"), dir.File(kept[3]));
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.File(kept[2]).c_str(), 65534, 65534), 0);
  }
  // Two live holders of locks, as a run alive in another pid namespace would be.
  const auto holder = [&](const std::string& name) {
    return "(exec 9<" + dir.File(name) + " && flock 9 && exec sleep 30) >/dev/null & ";
  };
  const std::string holders =
      holder(kept[1]) + "one=$!; " + holder("RVKCLASS6.tmp") + "two=$!; sleep 0.3; ";

  const SplitRun run = RunSplit(holders + Cli() + " -o " + out + " " + dir.File("photo.bmp") +
                                    "; status=$?; kill $one $two; exit $status",
                                dir.File("err"));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(DecodesWithDjpeg(dir.File("out/photo_压缩.jpg")));
  for (const std::string& name : deadRuns) {
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.File(name)))) << name;
  }
  for (const std::string& name : kept) {
    if (name == kept[2] && geteuid() != 0) continue;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir.File(name)))) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.File("photo.bmp")));
}

// Runs `script` as root in a mount namespace of its own; false where that is not allowed.
CommandRun InMountNamespace(const std::string& script, bool& allowed) {
  for (const char* unshare : {"unshare -m", "unshare -rm"}) {
    if (RunCommand(std::string(unshare) + " sh -c 'mount -t tmpfs tmpfs /mnt'").status != 0) {
      continue;
    }
    allowed = true;
    return RunCommand(std::string(unshare) + " sh -c '" + script + "'");
  }
  allowed = false;
  return {};
}

// An overlay shows its files under its own device number with the inode of the layer below, so
// the same photo read through the overlay and written through its layer looks like two files. No
// output replaces a source of the run that way, from the lower layer or the upper one.
TEST(OddConditionsTest, NoOutputReplacesASourceReadThroughAnOverlay) {
  ScopedTempDir dir;
  for (const char* folder : {"lower", "upper", "work", "merged"}) {
    std::filesystem::create_directory(dir.Path() / folder);
  }
  // A photo and an earlier output of another, both in the lower layer; a photo in the upper.
  testing::WriteBytes(dir.File("lower/b.bmp"), testing::Bitmap24(testing::PhotoLike(40, 30, 3)));
  ASSERT_EQ(RunCommand(Cli() + " -o " + dir.File("lower") + " " + dir.File("lower/b.bmp")).status,
            0);
  testing::WriteBytes(dir.File("upper/c.bmp"), testing::Bitmap24(testing::PhotoLike(40, 30, 3)));
  ASSERT_EQ(RunCommand(Cli() + " -o " + dir.File("upper") + " " + dir.File("upper/c.bmp")).status,
            0);
  const testing::Bytes lowerPhoto = ReadBytes(dir.File("lower/b_压缩.jpg"));
  const testing::Bytes upperPhoto = ReadBytes(dir.File("upper/c_压缩.jpg"));
  const std::string mount = "mount -t overlay overlay -o lowerdir=" + dir.File("lower") +
                            ",upperdir=" + dir.File("upper") + ",workdir=" + dir.File("work") +
                            " " + dir.File("merged") + " && ";
  struct Case {
    const char* what;
    std::string output;
    std::string replaced;
    testing::Bytes original;
  };
  const Case cases[] = {
      {"written into the lower layer", "lower", "lower/b_压缩.jpg", lowerPhoto},
      {"written into the upper layer", "upper", "upper/c_压缩.jpg", upperPhoto},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool allowed = false;
    // b.bmp's output would be b_压缩.jpg, itself a source read through the overlay; so c.bmp's.
    const CommandRun run =
        InMountNamespace(mount + Cli() + " -o " + dir.File(c.output) + " " +
                             dir.File("merged/b.bmp") + " " + dir.File("merged/b_压缩.jpg") + " " +
                             dir.File("merged/c.bmp") + " " + dir.File("merged/c_压缩.jpg"),
                         allowed);
    if (!allowed) GTEST_SKIP() << "no mount namespace for this user";
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.replaced + ": WriteFailed (would replace a source picture)"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(ReadBytes(dir.File(c.replaced)) == c.original);
  }
}

// Failures named for what they are, so the user knows what to do: a file with too many scans is no
// unknown variant, and a byte budget missed only for the camera data kept says so.
TEST(OddConditionsTest, FailuresSayWhatStoodInTheWay) {
  ScopedTempDir dir;
  const testing::Bytes progressive =
      testing::JpegOf({.width = 16, .height = 16, .components = 1, .progressive = true});
  testing::WriteBytes(dir.File("scans.jpg"), testing::WithLastScanRepeated(progressive, 501));
  testing::WriteBytes(dir.File("photo.bmp"), testing::Bitmap24(testing::PhotoLike(64, 48, 3)));
  // 30 KB of description: the picture itself fits in 20000 bytes at any quality.
  const std::string tagged = dir.File("tagged.jpg");
  ASSERT_EQ(RunCommand("cjpeg -quality 95 " + dir.File("photo.bmp") + " >" + tagged +
                       " && exiftool -q -q -overwrite_original -Model='Pixel 7' " +
                       "-XMP-dc:Description=\"$(head -c 30000 /dev/zero | tr '\\0' a)\" " + tagged)
                .status,
            0);
  struct Case {
    std::string arguments;
    std::string printed;
  };
  const Case cases[] = {
      {dir.File("scans.jpg"), "scans_压缩.jpg: SourceUnreadable (too many scans (at least 501))"},
      {"--keep-metadata --max-bytes 20000 " + tagged,
       "tagged_压缩.jpg: WriteFailed (cannot reach 20000 bytes with the camera data kept "
       "(smallest: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandRun run = RunCommand(Cli() + " -o " + dir.Path().string() + " " + c.arguments);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.printed), std::string::npos) << run.output;
  }
}

// What a dry run lists as to be converted is what a real run converts: a source no reader can be
// given, or an output folder that is not there, fails in the dry run with the real run's words.
TEST(OddConditionsTest, ADryRunFailsWhatTheRealRunFails) {
  ScopedTempDir dir;
  testing::WriteBytes(dir.File("photo.bmp"), testing::Bitmap24(testing::PhotoLike(64, 48, 3)));
  testing::WriteBytes(dir.File("empty.jpg"), {});
  ASSERT_EQ(mkfifo(dir.File("pipe.jpg").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.File("device.jpg"));
  std::filesystem::create_directories(dir.Path() / "tree/sub");
  std::filesystem::copy_file(dir.File("photo.bmp"), dir.File("tree/sub/photo.bmp"));
  std::filesystem::create_directory(dir.Path() / "out");
  const std::string out = " -o " + dir.File("out") + " ";
  const std::string missing = " -o " + dir.File("missing") + " ";
  const std::string commands[] = {
      out + dir.File("empty.jpg"),     out + dir.File("pipe.jpg"),
      out + dir.File("device.jpg"),    out + dir.File("gone.jpg"),
      missing + dir.File("photo.bmp"), " -r" + missing + dir.File("tree"),
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const SplitRun dry = RunSplit(Cli() + " -n" + command, dir.File("err"));
    const SplitRun real = RunSplit(Cli() + command, dir.File("err"));
    EXPECT_EQ(real.status, 1);
    EXPECT_EQ(dry.status, real.status);
    // The failure lines, word for word.
    EXPECT_EQ(dry.err, real.err);
    EXPECT_NE(real.err.find(": "), std::string::npos) << real.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

}  // namespace
}  // namespace dropshrink
