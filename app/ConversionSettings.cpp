/*
 * Reads and writes the window's conversion settings in the settings file's conversion group.
 * Reading applies each known key through SetNamed. A bad value becomes a problem for the user, and
 * an unknown key goes to standard error only. Settings that cause a conflict are then reset.
 * Writing compares the named values before and after and writes only the keys that differ.
 * ReadWindowSettings posts the problems so TellAboutSettings shows them once the loop runs.
 */
#include "app/ConversionSettings.h"

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "batch/OptionTable.h"
#include "batch/Quote.h"
#include "platform/window/Notices.h"
#include "platform/window/Settings.h"
#include "platform/window/WindowHost.h"

namespace app {
namespace {

using dropshrink::batch::Quote;
using dropshrink::batch::Settings;

constexpr std::string_view kGroup = "conversion";

// The settings' named values keyed by option name, for lookups by name.
std::map<std::string, std::string> ByName(const Settings& settings) {
  const auto values = dropshrink::batch::NamedValues(settings);
  return {values.begin(), values.end()};
}

// "quality 75": the setting of that name as the settings hold it.
std::string Used(const Settings& settings, const std::string& name) {
  const auto values = ByName(settings);
  if (const auto found = values.find(name); found != values.end()) {
    return name + " " + found->second;
  }
  // A name the settings do not list: a switch, an unknown name or a row whose standard is 0 reads
  // as off; a row with standard 80 gives "NAME 80".
  const dropshrink::batch::OptionRow* row = dropshrink::batch::FindOption(name);
  if (dropshrink::batch::IsSwitch(name) || row == nullptr || row->standard == 0) {
    return name + " off";
  }
  return name + " " + std::to_string(row->standard);
}

std::string Unused(const std::string& key, const std::string& value, const std::string& why) {
  return Quote(key) + "=" + Quote(value) + " in the settings file is not used (" + Quote(why) + ")";
}

// Resets the named setting when that ends a conflict of the settings, and says so.
void DropIfConflicting(ConversionSettingsRead& read, const std::string& name,
                       const std::function<void(Settings&)>& reset) {
  // Comparing the conflict text with and without the reset shows whether this setting causes it:
  // if the text is unchanged, another setting conflicts and this one stays.
  const std::string conflict = Conflict(read.settings);
  Settings without = read.settings;
  reset(without);
  if (conflict.empty() || Conflict(without) == conflict) return;
  // A message comes only when the file named this key; the reset itself holds either way.
  for (const auto& [key, value] : dropshrink::batch::NamedValues(read.settings)) {
    if (key == name) {
      read.problems.push_back(Unused(key, value, conflict) + "; " + Used(without, name) +
                              " is used");
    }
  }
  read.settings = without;
}

}  // namespace

ConversionSettingsRead ReadConversionSettings() {
  ConversionSettingsRead read;
  platform::SettingGroupRead file = platform::ReadSettingGroup(kGroup);
  // An unreadable file gives one problem and leaves every setting at its default.
  if (!file.problem.empty()) {
    read.problems.push_back(file.problem + "; the default settings are used");
    return read;
  }
  for (const auto& [key, value] : file.values) {
    if (const dropshrink::batch::OptionRow* row = dropshrink::batch::FindOption(key);
        row == nullptr || !row->setting) {
      // Perhaps a newer version's: kept in the file, and no message box at every start.
      std::fprintf(stderr,
                   "dropshrink: %s=%s in the settings file is no setting of this version; it is "
                   "left in the file, unused\n",
                   Quote(key).c_str(), Quote(value).c_str());
    } else if (const std::string error = SetNamed(read.settings, key, value); !error.empty()) {
      // Used is asked after the failed SetNamed, so it names the value the settings hold then.
      read.problems.push_back(Unused(key, value, error) + "; " + Used(read.settings, key) +
                              " is used");
    }
  }
  // Of two settings that cannot go together, the one the menu does not offer, the budget that
  // would lower the user's own quality, or progressive beside a format that has no such thing, is
  // left out.
  DropIfConflicting(read, "max-bytes", [](Settings& s) { s.conversion.maxBytes = 0; });
  // The resets run in this order, each against what the earlier ones left, so a conflict already
  // ended by dropping max-bytes leaves smoothing as read.
  DropIfConflicting(read, "smoothing", [](Settings& s) { s.conversion.jpeg.smoothing = 0; });
  DropIfConflicting(read, "progressive",
                    [](Settings& s) { s.conversion.jpeg.progressive = false; });
  return read;
}

std::string WriteConversionChange(const Settings& before, const Settings& after) {
  const auto old = ByName(before);
  const auto now = ByName(after);
  std::string problems;
  for (const std::string_view name : dropshrink::batch::SettingNames()) {
    const std::string key(name);
    const auto was = old.find(key);
    const auto is = now.find(key);
    // A name missing on one side compares as nullopt, so a setting that appears or disappears is
    // written too.
    const std::optional<std::string> value =
        is == now.end() ? std::nullopt : std::optional<std::string>(is->second);
    const std::optional<std::string> previous =
        was == old.end() ? std::nullopt : std::optional<std::string>(was->second);
    if (value == previous) continue;
    // A failed write adds one line and the loop goes on with the next key.
    if (const std::string problem = platform::WriteSetting(kGroup, key, value); !problem.empty()) {
      if (!problems.empty()) problems += "\n";
      problems +=
          Used(after, key) + " is used by this window only, it could not be saved: " + problem;
    }
  }
  return problems;
}

dropshrink::batch::Settings ReadWindowSettings() {
  ConversionSettingsRead read = ReadConversionSettings();
  if (!read.problems.empty()) {
    std::string text;
    for (const std::string& problem : read.problems) text += (text.empty() ? "" : "\n") + problem;
    // The text is captured by value, since read is gone before the task runs.
    platform::PostTask([text] { TellAboutSettings(text); });
  }
  return read.settings;
}

void TellAboutSettings(const std::string& text) {
  std::fprintf(stderr, "dropshrink: %s\n", text.c_str());
  platform::TellUser(text);
}

}  // namespace app
