// Every place a user reads which pictures are taken names exactly the formats of the one table:
// both programs' help, both manual pages, the README, and the desktop entry's and the metainfo's
// media types.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "batch/PictureFormats.h"
#include "tests/cli/CliRun.h"
#include "tests/support/TextFiles.h"

namespace dropshrink::batch {
namespace {

using testing::OneLine;
using testing::ReadText;

std::vector<std::string> AllSuffixes() {
  std::vector<std::string> all;
  for (const PictureFormat& format : PictureFormats()) {
    all.insert(all.end(), format.suffixes.begin(), format.suffixes.end());
  }
  return all;
}

TEST(FormatListTest, HelpManualAndReadmeNameEveryFormat) {
  const std::string cliHelp = OneLine(testing::Capture(DROPSHRINK_CLI " --help").output);
  EXPECT_NE(cliHelp.find(SuffixList(", ", " or ") + ", in any letter case"), std::string::npos)
      << cliHelp;

  const std::vector<std::string> suffixes = AllSuffixes();
  ASSERT_GE(suffixes.size(), 2u);
  const std::size_t last = suffixes.size() - 1;

  // In roff: ".BR .jpg ," for a suffix with a comma after it, ".B .avif" for the one before "or".
  std::string manualList;
  for (std::size_t i = 0; i + 1 < last; ++i) manualList += ".BR " + suffixes[i] + " ,\n";
  manualList += ".B " + suffixes[last - 1] + "\nor\n.BR " + suffixes[last] + " ,\n";
  EXPECT_NE(ReadText(DROPSHRINK_MAN_PAGE).find(manualList), std::string::npos) << manualList;
  // The window's manual ends its list with the last suffix alone.
  std::string windowManualList = manualList.substr(0, manualList.rfind(".BR "));
  windowManualList += ".B " + suffixes[last] + "\n(in any letter case)";
  EXPECT_NE(ReadText(DROPSHRINK_WINDOW_MAN_PAGE).find(windowManualList), std::string::npos)
      << windowManualList;

  const std::string readme = OneLine(ReadText(DROPSHRINK_README));
  EXPECT_NE(readme.find("Every " + FormatList(", ", " or ") + " picture"), std::string::npos);
  std::string readmeList;
  for (std::size_t i = 0; i < last; ++i) readmeList += "`" + suffixes[i] + "`, ";
  readmeList.resize(readmeList.size() - 2);
  readmeList += " or `" + suffixes[last] + "`";
  EXPECT_NE(readme.find(readmeList), std::string::npos) << readmeList;

#ifdef DROPSHRINK_WINDOW
  const std::string windowHelp = OneLine(testing::Capture(DROPSHRINK_WINDOW " --help").output);
  EXPECT_NE(windowHelp.find("every " + FormatList(", ", " and ") + " picture"), std::string::npos)
      << windowHelp;
#endif
}

std::set<std::string> TableMediaTypes() {
  std::set<std::string> table;
  for (const PictureFormat& format : PictureFormats()) {
    table.insert(format.mediaTypes.begin(), format.mediaTypes.end());
  }
  return table;
}

TEST(FormatListTest, TheDesktopEntryOffersEveryMediaTypeOfTheTable) {
  const std::string entry = ReadText(DROPSHRINK_DESKTOP_ENTRY);
  const std::size_t line = entry.find("\nMimeType=");
  ASSERT_NE(line, std::string::npos);
  std::set<std::string> offered;
  std::istringstream types(entry.substr(line + 10, entry.find('\n', line + 1) - line - 10));
  for (std::string type; std::getline(types, type, ';');) {
    if (type.starts_with("image/")) offered.insert(type);
  }
  EXPECT_EQ(offered, TableMediaTypes());
}

// What software centres show: the formats by name and every media type of the table.
TEST(FormatListTest, TheMetainfoNamesEveryFormatAndMediaTypeOfTheTable) {
  const std::string metainfo = ReadText(DROPSHRINK_METAINFO);
  EXPECT_NE(OneLine(metainfo).find("It reads " + FormatList(", ", " and ") + " pictures"),
            std::string::npos);
  std::set<std::string> listed;
  constexpr std::string_view kOpen = "<mediatype>";
  for (std::size_t at = metainfo.find(kOpen); at != std::string::npos;
       at = metainfo.find(kOpen, at + 1)) {
    const std::size_t start = at + kOpen.size();
    listed.insert(metainfo.substr(start, metainfo.find('<', start) - start));
  }
  EXPECT_EQ(listed, TableMediaTypes());
}

}  // namespace
}  // namespace dropshrink::batch
