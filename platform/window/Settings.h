#pragma once

#include <string>
#include <string_view>

// What the program remembers between runs: text values by key, in the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config, under dropshrink/).
namespace platform {

// "" when nothing is kept under the key.
std::string ReadSetting(std::string_view key);
// False when it could not be kept.
bool WriteSetting(std::string_view key, std::string_view value);

}  // namespace platform
