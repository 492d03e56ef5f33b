#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <string>

#include "DesktopTestSupport.h"
#include "platform/desktop/DesktopTextList.h"

namespace desktoptest {
namespace {

constexpr const char* kTitle = "Not converted";

QTreeWidget* ShownRows() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == kTitle) {
      return widget->findChild<QTreeWidget*>();
    }
  }
  return nullptr;
}

// Each row of the list: name, reason, folder.
platform::TextListRequest Request(const std::string& reason, const std::string& folder) {
  platform::TextListRequest request{.title = kTitle,
                                    .lines = {},
                                    .headings = {"Name", "Reason", "Folder"},
                                    .cells = {},
                                    .tips = {}};
  for (const char* name : {"cut.jpg", "notes.txt"}) {
    request.lines.push_back(folder + "/" + name + ": " + reason);
    request.cells.push_back({name, reason, folder});
    request.tips.push_back(folder + "/" + name);
  }
  return request;
}

// A column shows all its text, and its heading's, when it is at least as wide as they are.
bool Whole(const QTreeWidget& rows, int column) {
  const int width = rows.header()->sectionSize(column);
  return width >= static_cast<const QAbstractItemView&>(rows).sizeHintForColumn(column) &&
         width >= rows.header()->sectionSizeHint(column);
}

// The Folder column used to fall out of sight behind a long reason; now every column is in view
// without scrolling, and the ones the screen has room for show all their text.
TEST(DesktopTextListTest, EveryColumnIsInSightAndAsWideAsItsTextWhereTheScreenAllows) {
  const std::string longReason =
      "not a picture name: it ends in none of .jpg .jpeg .bmp .tif .tiff .png .pcx .pcd .heic "
      ".heif .avif .webp .jxl";
  const struct {
    const char* name;
    std::string reason;
    std::string folder;
    // Columns that must show all their text.
    std::vector<int> whole;
  } cases[] = {
      {"short rows", "truncated JPEG data", "/home/user/Pictures", {0, 1, 2}},
      {"the reason of a file that is no picture",
       longReason,
       "/home/user/Pictures/Holiday 2026",
       {0, 2}},
      {"a reason wider than the screen",
       longReason + " " + longReason + " " + longReason,
       "/home/user/Pictures/Holiday 2026/day two",
       {0, 2}},
  };
  for (const auto& c : cases) {
    platform::DesktopTextList list;
    list.Show(Request(c.reason, c.folder));
    QTreeWidget* rows = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (rows = ShownRows()) != nullptr; })) << c.name;
    TurnEventLoop();
    EXPECT_LE(rows->header()->length(), rows->viewport()->width()) << c.name;
    EXPECT_EQ(rows->horizontalScrollBar()->maximum(), 0) << c.name;
    for (const int column : c.whole)
      EXPECT_TRUE(Whole(*rows, column)) << c.name << ", column " << column;
    EXPECT_LE(rows->window()->frameGeometry().right(), rows->screen()->availableGeometry().right())
        << c.name;
  }
}

}  // namespace
}  // namespace desktoptest
