#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the program remembers between runs: text values by key, in the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config, under dropshrink/).
namespace platform {

// "" when nothing is kept under the key.
std::string ReadSetting(std::string_view key);
// False when it could not be kept.
bool WriteSetting(std::string_view key, std::string_view value);

using SettingGroup = std::vector<std::pair<std::string, std::string>>;
// Every key of the group, in name order, with its value as text (a value the file splits at its
// commas joined again).
SettingGroup ReadSettingGroup(std::string_view group);
// The group becomes `values`: a key not among them is gone. False when it could not be kept.
bool WriteSettingGroup(std::string_view group, const SettingGroup& values);

}  // namespace platform
