#pragma once

#include <string>
#include <string_view>

namespace platform {

// The folder's name ending in a separator, one added when it has none; an empty name stays empty,
// since a lone separator would name the root folder.
std::string WithTrailingSeparator(std::string_view folder);

}  // namespace platform
