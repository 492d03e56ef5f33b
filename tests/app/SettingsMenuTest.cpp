// MainWindow's menu of settings, headless: what it shows, what a choice keeps in the settings file
// beside what an older version kept there, the option table's presets, values asked again until
// they can be read, and a batch that keeps the settings it began with.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "app/ConversionSettings.h"
#include "app/DropFlow.h"
#include "app/WindowObjects.h"
#include "batch/OptionTable.h"
#include "batch/Settings.h"
#include "engine/ConversionOptions.h"
#include "platform/window/Settings.h"
#include "tests/support/Files.h"
#include "tests/support/RecordedNotices.h"
#include "tests/support/ScriptedContextMenu.h"
#include "tests/support/TextFiles.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using dropshrink::testing::ScriptedContextMenu;
using Texts = std::vector<std::string>;

// The shown texts of one menu level in order, separators left out and submenus not entered.
Texts TextsOf(const std::vector<platform::MenuItem>& items) {
  Texts texts;
  for (const platform::MenuItem& item : items) {
    if (!item.separator) texts.push_back(ScriptedContextMenu::Shown(item));
  }
  return texts;
}

// Returns the first item at this level whose shown text matches. On no match it records a failure
// and returns a static placeholder, so the caller can still read fields without a dangling
// reference.
const platform::MenuItem& Find(const std::vector<platform::MenuItem>& items,
                               const std::string& text) {
  for (const platform::MenuItem& item : items) {
    if (ScriptedContextMenu::Shown(item) == text) return item;
  }
  static const platform::MenuItem none{.text = "(none)"};
  ADD_FAILURE() << "no item " << text;
  return none;
}

// The number of colour components of a JPEG file's frame; 0 when it has none.
int Components(const fs::path& path) {
  const auto bytes = dropshrink::testing::ReadBytes(path.string());
  // Starts past the two-byte start-of-image marker and looks for a baseline (FF C0) or progressive
  // (FF C2) start-of-frame marker. The component count sits 9 bytes on, after marker, length,
  // precision, height and width. The bound i + 9 < size keeps that read in range.
  for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) return bytes[i + 9];
  }
  return 0;
}

class SettingsMenuTest : public AppTest {
 protected:
  SettingsMenuTest() {
    fs::create_directory(in_);
    fs::create_directory(out_);
    // A drop that asks for a destination folder is answered with out_.
    browser_.answer = out_.string();
  }

  // Each call shows the menu once and takes the next of menu_.choices; as the tests below show,
  // menu_.shown keeps each opening's items as they were before that opening's choice.
  void OpenMenu() { presenter_.AskForMenu(main_, {100, 100}); }
  // The [conversion] group as it is on disk now, which can differ from the window's settings.
  static platform::SettingGroup Kept() { return platform::ReadSettingGroup("conversion").values; }
  static void WriteFile(const std::string& text) {
    const fs::path file = platform::SettingsFilePath();
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  const fs::path in_ = home_.Path() / "in";
  const fs::path out_ = home_.Path() / "out";
  ScriptedContextMenu menu_;
  platform::ContextMenuBinding menuBinding_{menu_};
  dropshrink::testing::RecordedNotices notices_;
  platform::NoticesBinding noticesBinding_{notices_};
};

// lastDestination is written in [General] first and must survive the menu writing its own
// [conversion] group.
TEST_F(SettingsMenuTest, ShowsTheChoicesAndKeepsANewOneBesideTheLastFolder) {
  // As the version before the settings kept it.
  ASSERT_EQ(platform::WriteSetting(platform::kGeneralGroup, "lastDestination", out_.string()), "");
  menu_.choices = {{"Size: original", "Fit 1920"}};
  OpenMenu();
  ASSERT_EQ(menu_.shown.size(), 1u);
  // Each top item's title carries its current value, so the first showing lists the defaults.
  EXPECT_EQ(TextsOf(menu_.shown[0]),
            (Texts{"Size: original", "Format: JPEG", "Quality: 75", "Target size: off",
                   "Keep camera data", "Keep dates", "Progressive", "Smaller files (slower)",
                   "Skip when larger than the original", "Grey", "Existing files: replace",
                   "Save: ask each time"}));
  EXPECT_EQ(Kept(), (platform::SettingGroup{{"fit", "1920"}}));
  EXPECT_EQ(platform::ReadSetting("lastDestination"), out_.string());

  menu_.choices = {{"Keep dates"}};
  OpenMenu();
  // shown[1] was recorded before Keep dates was chosen: it shows fit 1920 applied and Keep dates
  // still off. The third opening, with no choice left, shows it checked.
  const std::vector<platform::MenuItem>& shown = menu_.shown[1];
  EXPECT_EQ(ScriptedContextMenu::Shown(shown[0]), "Size: fit 1920");
  EXPECT_TRUE(Find(shown[0].submenu, "Fit 1920").checked);
  EXPECT_FALSE(Find(shown[0].submenu, "Original size").checked);
  EXPECT_FALSE(Find(shown, "Keep dates").checked);
  OpenMenu();
  EXPECT_TRUE(Find(menu_.shown[2], "Keep dates").checked);

  const dropshrink::batch::Settings read = app::ReadConversionSettings().settings;
  EXPECT_EQ(read.conversion.fitWidth, 1920);
  EXPECT_TRUE(read.keepDates);
}

TEST_F(SettingsMenuTest, EachSwitchIsKeptUnderItsOptionsNameAndShownSet) {
  for (const auto& [text, key] : {std::pair{"Keep camera data", "keep-metadata"},
                                  {"Keep dates", "keep-dates"},
                                  {"Progressive", "progressive"},
                                  {"Smaller files (slower)", "smaller"},
                                  {"Skip when larger than the original", "skip-larger"},
                                  {"Grey", "grey"}}) {
    SCOPED_TRACE(text);
    // The same switch is chosen twice, on and then off; off removes its key rather than writing
    // false, so the group ends empty every round.
    menu_.choices = {{text}, {text}};
    OpenMenu();
    EXPECT_EQ(Kept(), (platform::SettingGroup{{key, "true"}}));
    OpenMenu();
    // The last shown menu was recorded before the second choice turned the switch off, so it still
    // shows it checked.
    EXPECT_TRUE(Find(menu_.shown[menu_.shown.size() - 1], text).checked);
    EXPECT_EQ(Kept(), platform::SettingGroup{});
  }
}

// Each format is offered with a key of its own and kept as --format takes it; progressive, JPEG's
// alone, keeps the others off and says why, and another format keeps progressive off.
TEST_F(SettingsMenuTest, TheFormatIsKeptAsItsOptionTakesIt) {
  menu_.choices = {{"Format: JPEG", "WebP"}};
  OpenMenu();
  EXPECT_EQ(Kept(), (platform::SettingGroup{{"format", "webp"}}));
  EXPECT_EQ(TextsOf(Find(menu_.shown[0], "Format: JPEG").submenu),
            (Texts{"JPEG (default)", "WebP", "AVIF", "JPEG XL"}));
  std::string keys;
  for (const platform::MenuItem& item : Find(menu_.shown[0], "Format: JPEG").submenu) {
    // The letter after '&' is each item's key; lowercased, the four give j, w, a and p, all
    // different.
    keys += static_cast<char>(std::tolower(item.text.at(item.text.find('&') + 1)));
  }
  EXPECT_EQ(keys, "jwap");

  OpenMenu();
  EXPECT_TRUE(Find(Find(menu_.shown[1], "Format: WebP").submenu, "WebP").checked);
  // An item that cannot be chosen has id -1, and its shown text is followed by the reason.
  EXPECT_EQ(Find(menu_.shown[1],
                 "Progressive: progressive is JPEG's alone: it cannot go with the "
                 "format webp")
                .id,
            -1);

  // Back to JPEG, then Progressive on. The third opening shows each other format with the reason
  // it can no longer be chosen.
  menu_.choices = {{"Format: WebP", "JPEG (default)"}, {"Progressive"}};
  OpenMenu();
  OpenMenu();
  EXPECT_EQ(Kept(), (platform::SettingGroup{{"progressive", "true"}}));
  OpenMenu();
  EXPECT_EQ(TextsOf(Find(menu_.shown.back(), "Format: JPEG").submenu),
            (Texts{"JPEG (default)",
                   "WebP: progressive is JPEG's alone: it cannot go with the format webp",
                   "AVIF: progressive is JPEG's alone: it cannot go with the format avif",
                   "JPEG XL: progressive is JPEG's alone: it cannot go with the format jxl"}));
}

// A hand-edited file with progressive beside another format keeps the format, and says so.
TEST_F(SettingsMenuTest, ProgressiveFromTheFileBesideAnotherFormatIsNotUsed) {
  WriteFile("[conversion]\nformat=avif\nprogressive=true\n");
  // The file's format wins over progressive: AVIF stays, progressive is off, and one problem says
  // so.
  const app::ConversionSettingsRead read = app::ReadConversionSettings();
  EXPECT_EQ(read.settings.conversion.format, dropshrink::OutputFormat::Avif);
  EXPECT_FALSE(read.settings.conversion.jpeg.progressive);
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0],
            "progressive=true in the settings file is not used (progressive is JPEG's alone: it "
            "cannot go with the format avif); progressive off is used");
}

TEST_F(SettingsMenuTest, SmoothingFromTheFileKeepsTheSmallerEncoderOff) {
  WriteFile("[conversion]\nsmoothing=20\n");
  // The menu reflects the window's settings, so the file's smoothing is loaded into them before it
  // opens.
  app::Objects().settings = app::ReadConversionSettings().settings;
  OpenMenu();
  EXPECT_EQ(Find(menu_.shown[0],
                 "Smaller files (slower): smoothing does not apply to smaller "
                 "files: leave one of them out")
                .id,
            -1);

  // Both in the file: the smaller encoder, which the menu offers, is kept.
  WriteFile("[conversion]\nsmoothing=20\nsmaller=true\n");
  // With both keys in the file, smaller is kept, smoothing falls to 0, and the single problem
  // names smoothing.
  const app::ConversionSettingsRead read = app::ReadConversionSettings();
  EXPECT_TRUE(read.settings.conversion.smaller);
  EXPECT_EQ(read.settings.conversion.jpeg.smoothing, 0);
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_EQ(read.problems[0].find("smoothing=20 in the settings file is not used"), 0u)
      << read.problems[0];
  EXPECT_TRUE(read.problems[0].ends_with("; smoothing off is used")) << read.problems[0];
}

TEST_F(SettingsMenuTest, AChoiceKeepsWhatAnotherWindowOrAHandEditWroteMeanwhile) {
  // Hand-written lines, an unknown key and another group are already in the file before the menu
  // writes.
  WriteFile("; by hand\n[conversion]\nsmoothing=20\nfuture-key=x\n[General]\nlastDestination=/p\n");
  menu_.choices = {{"Keep dates"}, {"Quality: 75", "Custom..."}};
  menu_.values = {"60"};
  OpenMenu();
  OpenMenu();
  // Each new key goes after the group's last line, keep-dates and then quality, and ahead of
  // [General].
  EXPECT_EQ(dropshrink::testing::ReadText(platform::SettingsFilePath()),
            "; by hand\n[conversion]\nsmoothing=20\nfuture-key=x\nkeep-dates=true\nquality=60\n"
            "[General]\nlastDestination=/p\n");
  // Back to the default: its key goes, the rest stays.
  menu_.choices = {{"Keep dates"}};
  // Turning Keep dates off removes only its line; quality and the hand-written keys remain.
  OpenMenu();
  EXPECT_EQ(Kept(),
            (platform::SettingGroup{{"future-key", "x"}, {"quality", "60"}, {"smoothing", "20"}}));
  // Every write succeeded, so no notice was given.
  EXPECT_TRUE(notices_.told.empty());
}

TEST_F(SettingsMenuTest, AChoiceThatCannotBeSavedIsShownAndHoldsForTheWindow) {
  const fs::path file = platform::SettingsFilePath();
  // A folder at the settings path makes each write fail.
  fs::create_directories(file);
  menu_.choices = {{"Keep dates"}};
  OpenMenu();
  // The choice still takes effect in the window's settings, and one notice gives the value and why
  // it was not saved.
  EXPECT_TRUE(app::Objects().settings.keepDates);
  ASSERT_EQ(notices_.told.size(), 1u);
  EXPECT_EQ(notices_.told[0],
            "keep-dates true is used by this window only, it could not be saved: the settings "
            "file " +
                file.string() + " is a folder, not a file");

  // A file too large is not written over either.
  fs::remove(file);
  // One byte over the limit, so the file can be neither read nor written over.
  WriteFile(std::string(platform::kLargestSettingsFile + 1, '\n'));
  menu_.choices = {{"Quality: 75", "60"}};
  OpenMenu();
  EXPECT_EQ(app::Objects().settings.conversion.jpeg.quality, 60);
  ASSERT_EQ(notices_.told.size(), 2u);
  EXPECT_TRUE(notices_.told[1].starts_with("quality 60 is used by this window only"))
      << notices_.told[1];
  // The size is unchanged, so nothing was written.
  EXPECT_EQ(fs::file_size(file), platform::kLargestSettingsFile + 1);
}

TEST_F(SettingsMenuTest, ProblemsOfTheFileAreShownOnceTheWindowRuns) {
  WriteFile("[conversion]\nquality=101\nfit=1920\nmax-bytes=lots\n");
  // An invalid value falls back to its default (quality 75), while a valid one such as fit=1920 is
  // used.
  const dropshrink::batch::Settings settings = app::ReadWindowSettings();
  EXPECT_EQ(settings.conversion.fitWidth, 1920);
  EXPECT_EQ(settings.conversion.jpeg.quality, 75);
  EXPECT_TRUE(notices_.told.empty()) << "not before the window's loop runs";
  // Problems wait until the window's loop runs, and then come as one notice containing each of
  // them.
  presenter_.RunUntil([this] { return !notices_.told.empty(); });
  ASSERT_EQ(notices_.told.size(), 1u);
  const std::string& told = notices_.told[0];
  EXPECT_NE(told.find("quality=101 in the settings file is not used (invalid quality '101': must "
                      "be 1 to 100); quality 75 is used"),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("max-bytes=lots in the settings file is not used ("), std::string::npos)
      << told;
  EXPECT_NE(told.find("; max-bytes off is used"), std::string::npos) << told;

  // A file that cannot be read: the defaults, said so.
  fs::remove(platform::SettingsFilePath());
  fs::create_directories(platform::SettingsFilePath());
  const app::ConversionSettingsRead read = app::ReadConversionSettings();
  // A folder at the path gives default Settings and one problem naming the path.
  EXPECT_EQ(read.settings, dropshrink::batch::Settings());
  EXPECT_EQ(read.problems,
            (std::vector<std::string>{"the settings file " + platform::SettingsFilePath() +
                                      " is a folder, not a file; the default settings are used"}));
}

TEST_F(SettingsMenuTest, AValueIsAskedAgainUntilItCanBeRead) {
  menu_.choices = {{"Quality: 75", "Custom..."}};
  // 101 fails the 1-to-100 range, and the second prompt's label gives that reason. The third
  // prompt starts from the rejected "6O", and 60 is kept after three prompts.
  menu_.values = {"101", "6O", "60"};
  OpenMenu();
  ASSERT_EQ(menu_.asked.size(), 3u);
  EXPECT_NE(menu_.asked[1].label.find("invalid quality '101': must be 1 to 100"), std::string::npos)
      << menu_.asked[1].label;
  EXPECT_EQ(menu_.asked[2].value, "6O");
  EXPECT_EQ(Kept(), (platform::SettingGroup{{"quality", "60"}}));

  // Cancelled: nothing changes.
  menu_.choices = {{"Target size: off", "Custom..."}};
  // menu_.values is used up, so this prompt gets no answer and nothing is kept.
  OpenMenu();
  EXPECT_EQ(Kept(), (platform::SettingGroup{{"quality", "60"}}));

  // A budget lowers the quality as far as 10: the two settings may not meet below it.
  menu_.choices = {{"Target size: off", "500 KB"}, {"Quality: 60", "Custom..."}};
  // With a 500 KB budget kept, quality 5 is refused because a budget needs at least 10. No answer
  // is left, so quality stays 60.
  menu_.values = {"5"};
  OpenMenu();
  OpenMenu();
  EXPECT_NE(menu_.asked.back().label.find("quality must be 10 or more"), std::string::npos);
  EXPECT_EQ(Kept(), (platform::SettingGroup{{"max-bytes", "500K"}, {"quality", "60"}}));
  menu_.choices = {{"Target size: 500 KB", "Off"}, {"Quality: 60", "Custom..."}};
  menu_.values = {"5"};
  // The first opening turns the budget off, and the second keeps quality 5 now that no budget
  // limits it. The third shows the target submenu holding only a note that cannot be chosen,
  // because no budget goes with quality 5.
  OpenMenu();
  OpenMenu();
  OpenMenu();
  EXPECT_EQ(TextsOf(Find(menu_.shown.back(), "Target size: off").submenu),
            Texts{"Needs a quality of 10 or more"});
}

// The presets of the option table, each in its submenu with a key no other item there has, the
// option's default marked, and kept as the option takes it when chosen; one's own value is asked
// for with the option's limits.
TEST_F(SettingsMenuTest, EveryPresetHasAKeyOfItsOwnAndIsKeptAsItsOptionTakesIt) {
  for (const auto& [title, name] : {std::pair{"Size: original", "fit"},
                                    {"Quality: 75", "quality"},
                                    {"Target size: off", "max-bytes"}}) {
    SCOPED_TRACE(name);
    // The option table's row gives the presets, the default and the limits the menu must match.
    const dropshrink::batch::OptionRow& row = *dropshrink::batch::FindOption(name);
    OpenMenu();
    const std::vector<platform::MenuItem> items = Find(menu_.shown.back(), title).submenu;
    std::string keys;
    Texts presets;
    for (const platform::MenuItem& item : items) {
      if (item.separator) continue;
      const std::size_t key = item.text.find('&');
      ASSERT_NE(key, std::string::npos) << item.text;
      const char lower =
          static_cast<char>(std::tolower(static_cast<unsigned char>(item.text[key + 1])));
      // A key already taken by an earlier item in this submenu fails the check.
      EXPECT_EQ(keys.find(lower), std::string::npos) << item.text;
      keys += lower;
      presets.push_back(ScriptedContextMenu::Shown(item));
    }
    // The item before the presets ("Original size", "Off") and the custom one after them.
    ASSERT_EQ(presets.size(), row.presets.size() + (name == std::string("quality") ? 1 : 2));
    // With n presets, fit and max-bytes show n + 2 items (a leading item and Custom...) and
    // quality shows n + 1. Dropping the leading item lines presets[i] up with row.presets[i],
    // leaving Custom... beyond the loop.
    if (name != std::string("quality")) presets.erase(presets.begin());
    for (std::size_t i = 0; i < row.presets.size(); ++i) {
      SCOPED_TRACE(presets[i]);
      // Only the preset equal to the option's standard value carries " (default)".
      EXPECT_EQ(presets[i].ends_with(" (default)"), row.presets[i] == std::to_string(row.standard));
      // A window and a file both at the defaults.
      app::Objects().settings = {};
      fs::remove(platform::SettingsFilePath());
      menu_.choices = {{title, presets[i]}};
      OpenMenu();
      dropshrink::batch::Settings expected;
      // The expected settings are built by setting the option by its name; SetNamed returns an
      // empty string on success.
      ASSERT_EQ(SetNamed(expected, name, row.presets[i]), "");
      EXPECT_EQ(app::Objects().settings, expected);
      EXPECT_EQ(Kept(), NamedValues(expected));
    }
    // A value of one's own is asked for with the option's limits.
    app::Objects().settings = {};
    menu_.choices = {{title, "Custom..."}};
    OpenMenu();
    // The max-bytes prompt names the lowest quality a budget may reach; the others name their
    // lowest and highest values.
    const std::string limit =
        name == std::string("max-bytes")
            ? "as far as " + std::to_string(dropshrink::kLowestBudgetQuality)
            : std::to_string(row.lowest) + " to " + std::to_string(row.highest);
    EXPECT_NE(menu_.asked.back().label.find(limit), std::string::npos) << menu_.asked.back().label;
  }
}

TEST_F(SettingsMenuTest, ABatchKeepsTheSettingsItBeganWith) {
  CopySample("colour-jpeg.jpg", in_ / "a.jpg");
  CopySample("colour-jpeg.jpg", in_ / "b.jpg");
  presenter_.Drop(main_, (in_ / "a.jpg").string());
  // The drop leaves a batch running, so the menu below opens mid-batch.
  ASSERT_TRUE(app::BatchRunning());
  menu_.choices = {{"Grey"}, {"Save: ask each time", "Beside each original"}};
  OpenMenu();
  const platform::MenuItem& header = menu_.shown[0].front();
  EXPECT_EQ(header.text, "These apply to the next drop");
  // The header comes first with a negative id, so it cannot be chosen.
  EXPECT_LT(header.id, 0);
  OpenMenu();
  FinishBatch();
  // a.jpg's output went to the folder the first drop asked for and still has 3 components: Grey,
  // chosen mid-batch, did not reach it.
  EXPECT_EQ(Components(out_ / "a_压缩.jpg"), 3);

  Drop((in_ / "b.jpg").string());
  // Only the first drop asked for a folder. b's output lands beside its original and has 1
  // component, so both choices made during the batch apply to the next drop.
  EXPECT_EQ(browser_.asked.size(), 1u) << "no folder is asked for";
  EXPECT_EQ(FilesIn(in_), (Texts{"a.jpg", "b.jpg", "b_压缩.jpg"}));
  EXPECT_EQ(Components(in_ / "b_压缩.jpg"), 1);
}

}  // namespace
}  // namespace apptest
