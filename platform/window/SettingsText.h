#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The settings file's text: [group] lines, key=value lines, and everything else (comments, blank
// lines, lines a hand edit left) kept as it stands. Values with characters the format gives a
// meaning to are written in double quotes, with \ before " and \.
namespace platform {

using SettingGroup = std::vector<std::pair<std::string, std::string>>;

// Every key of the group, in name order; a key given twice takes its last value. A group given
// twice is one group.
SettingGroup GroupValues(std::string_view text, std::string_view group);

// The text with the key of the group set to `value`, or gone when there is none; every other line
// as it was. A key not yet there goes after the group's last setting; a group not yet there goes
// at the end.
std::string WithSetting(std::string_view text, std::string_view group, std::string_view key,
                        const std::optional<std::string>& value);

}  // namespace platform
