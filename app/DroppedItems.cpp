/*
 * Splits a got-file text into its paths at NUL bytes. A text with no NUL is one path.
 */
#include "app/DroppedItems.h"

namespace app {
namespace {

constexpr char kItemSeparator = '\0';

}  // namespace

std::vector<std::string> DroppedItems(std::string_view dropped) {
  // An empty text has no NUL, so it gives one empty item.
  if (dropped.find(kItemSeparator) == std::string_view::npos) return {std::string(dropped)};
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t at = dropped.find(kItemSeparator); at != std::string_view::npos;
       at = dropped.find(kItemSeparator, start)) {
    items.emplace_back(dropped.substr(start, at - start));
    start = at + 1;
  }
  // A last piece with no NUL after it still counts: "a", NUL, "b" gives "a" and "b", while "a",
  // NUL, "b", NUL ends with start at 4, the size, and adds nothing.
  if (start < dropped.size()) items.emplace_back(dropped.substr(start));
  return items;
}

}  // namespace app
