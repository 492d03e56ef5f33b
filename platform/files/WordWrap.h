#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The words of `text` (apart by single spaces) on lines no wider than `width` bytes, each line
// starting with `indent` and ending in a newline; a word longer than a line has one to itself.
std::string WrapWords(std::string_view text, std::string_view indent, std::size_t width);

}  // namespace platform
