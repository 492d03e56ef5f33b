#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window/SettingsText.h"

// What the program remembers between runs: text values by group and key, in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config, under dropshrink/). Several windows
// may share the file: a write changes one key of what the file holds at that moment, under a
// lock, and leaves every other line as it was.
namespace platform {

// A bigger file is neither read nor written over: reading one would hold the window up.
inline constexpr std::uint64_t kLargestSettingsFile = 64 * 1024;

// The group of keys read and written without one.
inline constexpr std::string_view kGeneralGroup = "General";

std::string SettingsFilePath();

struct SettingGroupRead {
  SettingGroup values{};
  // Why the file could not be read, in words for the user; empty when it could, or when there is
  // none yet.
  std::string problem{};
};

SettingGroupRead ReadSettingGroup(std::string_view group);

// Sets the key in the file as it is now, or removes it when there is no value. Returns why that
// could not be done, in words for the user; empty when it was done.
std::string WriteSetting(std::string_view group, std::string_view key,
                         const std::optional<std::string>& value);

// The key of the general group; "" when it is not there or the file cannot be read.
std::string ReadSetting(std::string_view key);

}  // namespace platform
