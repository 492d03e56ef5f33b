#pragma once

#include <span>
#include <string>
#include <string_view>

namespace dropshrink::batch {

// The most conversions at once a user may ask for.
inline constexpr int kMostJobs = 256;

// One option of dropshrink-cli or setting of the window: what the parser takes, what --help and
// the manual pages say of it, what the settings file keeps and what the window's menu offers.
struct OptionRow {
  std::string_view longName = {};
  char shortName = '\0';
  // What the value stands for ("DIR"); empty for a switch.
  std::string_view value = {};
  // The help text. {lowest}, {highest} and {default} stand for the row's numbers, and
  // {lowest budget quality} for the lowest quality a byte budget goes down to.
  std::string_view text = {};
  // The range and the default of a numeric value.
  int lowest = 0;
  int highest = 0;
  int standard = 0;
  // The default of a text value, for {default}.
  std::string_view standardText = {};
  // An option of dropshrink-cli.
  bool commandLine = true;
  // A setting of the window, kept in its settings file under the long name.
  bool setting = false;
  // Offered in the window's menu; a setting that is not is kept by the file only.
  bool inMenu = false;
  // The values the menu offers ready-made, as the option takes them.
  std::span<const std::string_view> presets = {};
};

// Every option and setting, in the order the help lists them.
std::span<const OptionRow> OptionTable();

// The row of that long name, or null.
const OptionRow* FindOption(std::string_view longName);

// The row's help text with its numbers put in.
std::string OptionText(const OptionRow& row);

}  // namespace dropshrink::batch
