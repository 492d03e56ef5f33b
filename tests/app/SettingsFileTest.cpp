// The settings file shared by windows and hand edits: a change touches its own key only, two
// writers at once both keep theirs, and a file that cannot be read or written is said so, never
// read whole when it is too large, never written over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/Settings.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/TextFiles.h"

namespace {

namespace fs = std::filesystem;
using platform::SettingGroup;
using platform::WithSetting;

// One call of WithSetting on a whole file's text: `after` is the exact text expected back for
// `before`, byte for byte.
struct MergeCase {
  const char* what;
  std::string before;
  std::string group;
  std::string key;
  // std::nullopt asks for the key to be removed rather than set, as the two removal cases show.
  std::optional<std::string> value;
  std::string after;
};

// Each expected text differs from its input only on the changed key's line, so comments, unknown
// keys, other groups and CRLF line ends must pass through as they are; in the first case the old
// value's trailing "; lower" goes with it, while quality=5 in [other] stays.
TEST(SettingsTextTest, AChangeTouchesOnlyItsOwnLine) {
  const MergeCase cases[] = {
      {"a key changed among comments, unknown keys and other groups",
       "; mine\n[General]\nlastDestination=/x\n\n[conversion]\n# by hand\nsmoothing=20\n"
       "future-key=1\nquality=60 ; lower\n[other]\nquality=5\n",
       "conversion", "quality", "80",
       "; mine\n[General]\nlastDestination=/x\n\n[conversion]\n# by hand\nsmoothing=20\n"
       "future-key=1\nquality=80\n[other]\nquality=5\n"},
      {"a new key after the group's last setting, not after the blank line that ends it",
       "[conversion]\nfit=1920\n\n[General]\nx=1\n", "conversion", "grey", "true",
       "[conversion]\nfit=1920\ngrey=true\n\n[General]\nx=1\n"},
      {"a new group at the end of a file without a last line break", "; only a comment",
       "conversion", "grey", "true", "; only a comment\n\n[conversion]\ngrey=true\n"},
      {"an empty file", "", "conversion", "grey", "true", "[conversion]\ngrey=true\n"},
      {"a removed key, and its second line that would have overridden the first",
       "[conversion]\r\ngrey=true\r\nfit=800\r\n[conversion]\r\ngrey=false\r\n", "conversion",
       "grey", std::nullopt, "[conversion]\r\nfit=800\r\n[conversion]\r\n"},
      {"a key of another group left alone", "[other]\ngrey=true\n", "conversion", "grey",
       std::nullopt, "[other]\ngrey=true\n"},
      {"a group whose last line has no line break", "[conversion]\nfit=800", "conversion", "grey",
       "true", "[conversion]\nfit=800\ngrey=true\n"},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WithSetting(c.before, c.group, c.key, c.value), c.after);
  }
}

TEST(SettingsTextTest, ValuesReadBackAsWritten) {
  // Each value holds something a settings line could take for syntax: quotes, a backslash, edge
  // spaces, comment marks, line breaks, a leading @, nothing at all, or non-ASCII text.
  for (const std::string value :
       {"/home/u/photos, 2024", "a \"quoted\" \\ name", " spaced ", "semi;colon #hash",
        "line\nbreak\rreturn", "@at", "", "照片/Ünïcode"}) {
    SCOPED_TRACE(value);
    const std::string text = WithSetting("[General]\nother=1\n", "General", "folder", value);
    EXPECT_EQ(platform::GroupValues(text, "General"),
              (SettingGroup{{"folder", value}, {"other", "1"}}));
    // The first line break after the key is the text's last character, so even a value holding \n
    // or \r is written on a single line and still reads back unchanged.
    EXPECT_EQ(text.find('\n', text.find("folder")), text.size() - 1) << "one line: " << text;
  }
  // As a hand edit or an older writer leaves them.
  EXPECT_EQ(platform::GroupValues("[General]\n  a = 1 ; note\nb=\"x;y\"\n; c=3\n", "General"),
            (SettingGroup{{"a", "1"}, {"b", "x;y"}}));
}

class SettingsFileTest : public ::testing::Test {
 protected:
  // Points XDG_CONFIG_HOME at a temporary folder so SettingsFilePath resolves to file_ inside it,
  // and saves the earlier value so the destructor can put it back, or unset it if there was none.
  SettingsFileTest() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
    fs::create_directories(folder_);
  }
  ~SettingsFileTest() override {
    if (old_) {
      setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

  void WriteFile(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }
  std::string FileText() const { return dropshrink::testing::ReadText(file_.string()); }

  dropshrink::testing::ScopedTempDir config_;
  std::optional<std::string> old_;
  // Declared after config_, whose path it is built from, so config_ is constructed first.
  const fs::path folder_ = config_.Path() / "dropshrink";
  const fs::path file_ = folder_ / "dropshrink.conf";
};

TEST_F(SettingsFileTest, AWriteKeepsWhatTheFileHoldsNow) {
  EXPECT_EQ(platform::SettingsFilePath(), file_.string());
  // An empty string from WriteSetting means the write succeeded; any other text is the problem.
  ASSERT_EQ(platform::WriteSetting("conversion", "quality", "60"), "");
  // A hand edit while the window runs.
  WriteFile(FileText() + "; mine\nsmoothing=20\nfuture-key=1\n");
  ASSERT_EQ(platform::WriteSetting("conversion", "grey", "true"), "");
  ASSERT_EQ(platform::WriteSetting("General", "lastDestination", "/a b"), "");
  // The hand-edited lines stay where they were, grey=true follows the group's last line, and the
  // new [General] group is added at the end after a blank line.
  EXPECT_EQ(FileText(),
            "[conversion]\nquality=60\n; mine\nsmoothing=20\nfuture-key=1\ngrey=true\n\n"
            "[General]\nlastDestination=/a b\n");
  EXPECT_EQ(platform::ReadSetting("lastDestination"), "/a b");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  // Only the file and its lock file remain, so a write leaves nothing else behind.
  EXPECT_EQ(names, (std::vector<std::string>{"dropshrink.conf", "dropshrink.conf.lock"}))
      << "no temporary file is left";
}

TEST_F(SettingsFileTest, TwoWritersAtOnceEachKeepTheirChanges) {
  constexpr int kRounds = 100;
  // An ASSERT failure returns from this lambda only, ending that writer's rounds while the failure
  // is still recorded.
  auto writer = [](std::string key) {
    for (int round = 0; round < kRounds; ++round) {
      ASSERT_EQ(platform::WriteSetting("conversion", key, std::to_string(round)), "");
    }
  };
  {
    // Both jthreads join at the end of this block, before the read below. Both keys at 99 shows
    // that whichever write came last kept the other writer's final value.
    std::jthread first(writer, "fit");
    std::jthread second(writer, "quality");
  }
  const std::string last = std::to_string(kRounds - 1);
  EXPECT_EQ(platform::ReadSettingGroup("conversion").values,
            (SettingGroup{{"fit", last}, {"quality", last}}));
}

TEST_F(SettingsFileTest, ALinkedFileIsWrittenThroughItsLink) {
  const fs::path kept = config_.Path() / "dotfiles.conf";
  std::ofstream(kept) << "; mine\n";
  // file_ becomes a symbolic link to kept; the write must change kept and leave the link in place.
  fs::create_symlink(kept, file_);
  ASSERT_EQ(platform::WriteSetting("conversion", "grey", "true"), "");
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(dropshrink::testing::ReadText(kept.string()), "; mine\n\n[conversion]\ngrey=true\n");
}

// A file far larger than any settings file: sparse, so that reading it whole would take the
// test's whole time and more.
TEST_F(SettingsFileTest, AFileTooLargeIsNeitherReadNorWrittenOver) {
  WriteFile("[conversion]\nquality=60\n");
  // 100 << 30 bytes is 100 GiB; truncate extends the small file to that size without writing data,
  // so it is sparse.
  constexpr off_t kHuge = off_t{100} << 30;
  ASSERT_EQ(truncate(file_.c_str(), kHuge), 0);
  const dropshrink::testing::HangGuard guard(20, "a huge settings file was read");
  const platform::SettingGroupRead read = platform::ReadSettingGroup("conversion");
  EXPECT_TRUE(read.values.empty());
  EXPECT_NE(read.problem.find("more than the 64 KB"), std::string::npos) << read.problem;
  // The write returns the very problem the read reported, and the size check below shows the file
  // was not replaced.
  EXPECT_EQ(platform::WriteSetting("conversion", "quality", "80"), read.problem);
  EXPECT_EQ(fs::file_size(file_), static_cast<std::uintmax_t>(kHuge));
  EXPECT_EQ(platform::ReadSetting("lastDestination"), "");

  // At the limit it is still read.
  std::string atLimit = "[conversion]\nquality=60\n";
  // resize pads the text with line breaks to exactly kLargestSettingsFile bytes: a file of the
  // limit's size is still read.
  atLimit.resize(platform::kLargestSettingsFile, '\n');
  WriteFile(atLimit);
  EXPECT_EQ(platform::ReadSettingGroup("conversion").values, (SettingGroup{{"quality", "60"}}));
}

TEST_F(SettingsFileTest, WhatIsAtThePathInsteadOfAFileIsSaid) {
  const struct {
    const char* what;
    void (*make)(const fs::path&);
    const char* said;
  } cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "is a folder"},
      // Opened without waiting for a writer that never comes.
      {"a FIFO", [](const fs::path& p) { mkfifo(p.c_str(), 0600); }, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all clears whatever the previous case left at the path, a folder included.
    fs::remove_all(file_);
    c.make(file_);
    const dropshrink::testing::HangGuard guard(20, "the settings file held the read up");
    const std::string problem = platform::ReadSettingGroup("conversion").problem;
    EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
    EXPECT_NE(problem.find(file_.string()), std::string::npos) << problem;
    // The write fails with the same problem the read gave, path included.
    EXPECT_EQ(platform::WriteSetting("conversion", "grey", "true"), problem);
  }
}

TEST_F(SettingsFileTest, AFolderThatCannotBeWrittenIsSaid) {
  // Root is not stopped by the folder's missing write permission, so the refusal this test checks
  // would not happen.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  const std::string problem = platform::WriteSetting("conversion", "grey", "true");
  // Write permission is restored before the checks, so the temporary folder can still be removed
  // whatever they find.
  fs::permissions(folder_, fs::perms::owner_all);
  EXPECT_NE(problem.find("Permission denied"), std::string::npos) << problem;
  EXPECT_FALSE(fs::exists(file_));
}

}  // namespace
