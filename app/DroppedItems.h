#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// The items of a got-file text: one path alone, or every path followed by a NUL, the one byte no
// path holds (a piece after the last separator counts only when it is not empty).
std::vector<std::string> DroppedItems(std::string_view dropped);

}  // namespace app
