// The manual pages and the README against the option table: every option's paragraph says what
// --help says, and every limit, default and preset they state is the table's, so that changing a
// constant turns this red until the words follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "batch/OptionTable.h"
#include "batch/OptionValues.h"
#include "batch/OutputName.h"
#include "batch/Settings.h"
#include "cli/Help.h"
#include "cli/Options.h"
#include "engine/ConversionOptions.h"
#include "tests/support/RoffText.h"
#include "tests/support/TextFiles.h"

namespace dropshrink::cli {
namespace {

using testing::RoffParagraphs;

using testing::OneLine;
using testing::ReadText;

// The sentences of a help text, each without its full stop.
std::vector<std::string> Sentences(const std::string& text) {
  std::vector<std::string> sentences;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(". ", start);
    // The last sentence has no ". " after it, so it runs to the end, less a closing full stop: for
    // "Sets X. Default 5." the first pass cuts "Sets X" and moves start to 8, and the second cuts
    // "Default 5" and ends the loop. An empty text gives no sentences.
    if (end == std::string::npos) end = text.size() - (text.ends_with('.') ? 1 : 0);
    sentences.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return sentences;
}

// Puts ", " between the words and `last` before the final one, so {"a", "b", "c"} with " or "
// gives "a, b or c"; one word comes back alone and none gives "".
std::string Joined(const std::vector<std::string>& words, std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? last : ", ";
    text += words[i];
  }
  return text;
}

std::string Range(std::string_view name) {
  // The name must be in the table, since the row pointer is dereferenced unchecked; a row with
  // lowest 10 and highest 95 gives "10 to 95".
  const batch::OptionRow& row = *batch::FindOption(name);
  return std::to_string(row.lowest) + " to " + std::to_string(row.highest);
}

std::vector<std::string> Presets(std::string_view name) {
  std::vector<std::string> values;
  for (const std::string_view value : batch::FindOption(name)->presets) values.emplace_back(value);
  return values;
}

// What both the README and the window's manual say of the menu, from the table.
std::vector<std::string> MenuFacts() {
  const batch::OptionRow& quality = *batch::FindOption("quality");
  std::vector<std::string> qualities;
  for (const std::string& value : Presets("quality")) {
    // Only the preset equal to the table's standard value is marked as the default.
    qualities.push_back(value == std::to_string(quality.standard) ? value + " (the default)"
                                                                  : value);
  }
  std::vector<std::string> budgets;
  for (const std::string& value : Presets("max-bytes")) {
    std::uint64_t bytes = 0;
    // The test requires every byte preset to parse with an empty result, then rebuilds its text
    // through BytesText so the documents must use the program's own spelling.
    EXPECT_EQ(batch::ParseBytes(value, bytes), "");
    std::string text = batch::BytesText(bytes);
    // The unit letter becomes a spaced unit, so "500K" reads "500 KB"; any other letter yields a
    // "?" fact that no document will contain.
    const char unit = text.back();
    text.pop_back();
    budgets.push_back(text + (unit == 'K' ? " KB" : unit == 'M' ? " MB" : "?"));
  }
  return {
      "fit " + Joined(Presets("fit"), " or ") + " pixels",
      "a box of your own (each side " + Range("fit") + ")",
      Joined(qualities, " or ") + ", or one of your own (" + Range("quality") + ")",
      "off (the default), " + Joined(budgets, ", ") + " or your own",
      "lowers the quality as far as " + std::to_string(kLowestBudgetQuality),
  };
}

TEST(DocsTest, TheManualSaysOfEveryOptionWhatTheHelpSays) {
  std::vector<std::string> tags;
  std::vector<std::string> texts;
  // Only tagged paragraphs under OPTIONS count, in the order the page lists them.
  for (const testing::RoffParagraph& p : RoffParagraphs(ReadText(DROPSHRINK_CLI_MAN_PAGE))) {
    if (p.section != "OPTIONS" || p.tag.empty()) continue;
    tags.push_back(p.tag);
    texts.push_back(p.text);
  }
  std::vector<std::string> expected;
  for (const OptionHelp& option : OptionList()) {
    std::string tag;
    // An option with a short name is tagged like "-q, --quality=N"; the value part is left off for
    // options that take none.
    if (option.shortName != '\0') tag = {'-', option.shortName, ',', ' '};
    tag += "--" + std::string(option.longName);
    if (!option.value.empty()) tag += "=" + std::string(option.value);
    expected.push_back(tag);
  }
  // The page ends its list with a paragraph for the bare "--" separator, which OptionList does not
  // contain.
  expected.emplace_back("--");
  // Stopping here keeps texts[i] in range below and pairs each paragraph with the option at the
  // same place.
  ASSERT_EQ(tags, expected);
  for (std::size_t i = 0; i < OptionList().size(); ++i) {
    // Each help sentence must appear verbatim, but the paragraph may say more than --help.
    for (const std::string& sentence : Sentences(batch::OptionText(OptionList()[i]))) {
      EXPECT_NE(texts[i].find(sentence), std::string::npos)
          << tags[i] << ": the manual lacks \"" << sentence << "\"\nin: " << texts[i];
    }
  }
}

// Both manual pages, the README, the metainfo and --help state the defaults and which files an
// output may not replace in the same words, from the constants.
TEST(DocsTest, TheDescriptionsStateTheDefaultsAndTheSourceRuleAlike) {
  std::string cliManual;
  // Paragraphs are joined with spaces so a phrase can be found whichever paragraph holds it.
  for (const testing::RoffParagraph& p : RoffParagraphs(ReadText(DROPSHRINK_CLI_MAN_PAGE))) {
    cliManual += p.text + " ";
  }
  std::string windowManual;
  for (const testing::RoffParagraph& p : RoffParagraphs(ReadText(DROPSHRINK_WINDOW_MAN_PAGE))) {
    windowManual += p.text + " ";
  }
  const std::string help = OneLine(HelpText());
  const std::string readme = OneLine(ReadText(DROPSHRINK_README));
  const std::string quality = std::to_string(kApplicationSettings.quality);
  const std::string suffix(batch::kDefaultSuffix);

  const std::string rule =
      "No output ever replaces a source of the run, named or found in a folder";
  // The name example keeps the inner dot and puts the suffix before ".jpg".
  const std::string named = "a.b.png gives a.b" + suffix + ".jpg";
  const std::string written = "written in colour at quality " + quality;
  // --help and the command-line manual must both carry all three phrases, and SCOPED_TRACE names
  // which one failed.
  for (const auto& [what, text] : {std::pair{"--help", help}, {"dropshrink-cli(1)", cliManual}}) {
    SCOPED_TRACE(what);
    EXPECT_NE(text.find(rule), std::string::npos) << text;
    EXPECT_NE(text.find(named), std::string::npos);
    EXPECT_NE(text.find(written), std::string::npos);
  }
  EXPECT_NE(readme.find(rule), std::string::npos);
  const std::string encoding = "quality " + quality + ", optimised Huffman tables";
  // The README and the window manual share the encoding phrase, while the metainfo words it
  // differently and is checked separately.
  EXPECT_NE(readme.find("`<name>" + suffix + ".jpg`: baseline JFIF, " + encoding),
            std::string::npos);
  const std::string metainfo = OneLine(ReadText(DROPSHRINK_METAINFO));
  EXPECT_NE(metainfo.find("at quality " + quality + " with optimised Huffman tables"),
            std::string::npos);
  EXPECT_NE(metainfo.find("with " + suffix + " added"), std::string::npos);
  EXPECT_NE(windowManual.find(suffix + ".jpg: baseline JFIF, " + encoding), std::string::npos)
      << windowManual;
}

TEST(DocsTest, TheWindowsManualAndTheReadmeDescribeTheMenuFromTheTable) {
  std::string settings;
  for (const testing::RoffParagraph& p : RoffParagraphs(ReadText(DROPSHRINK_WINDOW_MAN_PAGE))) {
    // Tags are included so a fact may be found in a setting's tag as well as its text.
    if (p.section == "SETTINGS") settings += p.tag + " " + p.text + " ";
  }
  // An empty section would fail every fact below; this gives one clear failure instead.
  ASSERT_FALSE(settings.empty());
  const std::string readme = OneLine(ReadText(DROPSHRINK_README));
  for (const std::string& fact : MenuFacts()) {
    EXPECT_NE(settings.find(fact), std::string::npos) << fact << "\nin: " << settings;
    EXPECT_NE(readme.find(fact), std::string::npos) << fact;
  }
  for (const std::string_view name : batch::SettingNames()) {
    EXPECT_NE(settings.find(std::string(name)), std::string::npos) << name;
  }
}

// The README's Command line section names every option; its settings table has a row for every
// setting, with the option's range, and says which the menu does not offer.
TEST(DocsTest, TheReadmeListsEveryOptionAndSettingWithTheTablesLimits) {
  const std::string readme = ReadText(DROPSHRINK_README);
  // If the heading is missing, find returns npos and the substr below throws std::out_of_range.
  const std::size_t from = readme.find("## Command line");
  // The section runs to the next second-level heading, or to the end of the file when there is
  // none.
  const std::string commandLine =
      OneLine(readme.substr(from, readme.find("\n## ", from + 1) - from));
  for (const OptionHelp& option : OptionList()) {
    // Either the backticked long form or the backticked short form counts as naming the option.
    const bool named =
        commandLine.find("`--" + std::string(option.longName)) != std::string::npos ||
        (option.shortName != '\0' &&
         commandLine.find(std::string("`-") + option.shortName) != std::string::npos);
    EXPECT_TRUE(named) << option.longName;
  }
  EXPECT_NE(commandLine.find("down to " + std::to_string(kLowestBudgetQuality)), std::string::npos);
  EXPECT_NE(commandLine.find("(`-j`, one per processor by default)"), std::string::npos);

  std::vector<std::string> keys;
  std::istringstream lines(readme.substr(readme.find("| key | value | the window's menu |")));
  std::string line;
  // Skips the header row and the separator row under it.
  std::getline(lines, line);
  std::getline(lines, line);
  // The table ends at the first line that is not a row starting with a backticked key.
  while (std::getline(lines, line) && line.starts_with("| `")) {
    // Column 3 is just past "| `", so "| `quality` | ..." gives "quality".
    const std::string key = line.substr(3, line.find('`', 3) - 3);
    keys.push_back(key);
    const batch::OptionRow* row = batch::FindOption(key);
    ASSERT_NE(row, nullptr) << key;
    const std::size_t menu = line.rfind(" | ");
    // The value cell lies between the first " | " after the key and the last " | ", so "|
    // `quality` | 1 to 100 | yes |" gives "1 to 100".
    const std::string value = line.substr(line.find(" | ", 3) + 3, menu - line.find(" | ", 3) - 3);
    // A highest of 0 is taken as a row without a numeric range.
    if (row->highest != 0) {
      EXPECT_NE(value.find(Range(key)), std::string::npos) << line;
    }
    if (batch::IsSwitch(key)) {
      EXPECT_EQ(value, "`true` or `false`") << line;
    }
    // "(file only)" must appear exactly when the row is not offered in the menu.
    EXPECT_EQ(line.find("(file only)") != std::string::npos, !row->inMenu) << line;
  }
  const auto names = batch::SettingNames();
  std::vector<std::string> settings(names.begin(), names.end());
  // Both lists are sorted so table order is free, but a missing, extra or repeated key still
  // fails.
  std::ranges::sort(keys);
  std::ranges::sort(settings);
  EXPECT_EQ(keys, settings);
  EXPECT_NE(OneLine(readme).find("with a quality below " + std::to_string(kLowestBudgetQuality)),
            std::string::npos);
}

}  // namespace
}  // namespace dropshrink::cli
