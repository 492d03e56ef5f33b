/*
 * Maps setting names to the fields of Settings, so that either front end can set, list and check
 * them by name. A fixed table pairs each name either with a setter and a text reader for valued
 * settings, or with a flag accessor and the value "true" stands for. SetNamed and NamedValues
 * dispatch through that table, while SettingNames takes its names and their order from the option
 * table. Conflict catches combinations that no single setter can see.
 */
#include "batch/Settings.h"

#include <algorithm>
#include <array>

#include "batch/OptionTable.h"
#include "batch/OptionValues.h"

namespace dropshrink::batch {
namespace {

// A setting with a value (`set`, `text`), or a switch (`flag`, `on`).
struct NamedSetting {
  std::string_view name;
  // Returns why the value was refused, or empty text when it was taken.
  std::string (*set)(Settings&, std::string_view value) = nullptr;
  // The value's text; empty for the default.
  std::string (*text)(const Settings&) = nullptr;
  bool& (*flag)(Settings&) = nullptr;
  // What "true" sets the flag to; the default is the other.
  bool on = true;
};

// Switches have no setter or text reader. With on false, as for no-optimize, "true" clears the
// flag: no-optimize=true stores false in optimizeCoding.
constexpr NamedSetting Switch(std::string_view name, bool& (*flag)(Settings&), bool on = true) {
  return {name, nullptr, nullptr, flag, on};
}

// A number in the range its option's row gives.
std::string SetNumber(std::string_view name, std::string_view value, int& number) {
  // The name must have a row in the option table, since FindOption's result is dereferenced
  // without a check.
  const OptionRow& row = *FindOption(name);
  return ParseNumber(value, name, row.lowest, row.highest, number);
}

// How each setting of the option table is set and read back, by its name.
const std::array<NamedSetting, 14> kSettings = {{
    {"format", [](Settings& s, std::string_view v) { return ParseFormat(v, s.conversion.format); },
     [](const Settings& s) {
       // Comparing with a default-built Settings gives empty text for the default format, so
       // NamedValues lists only a changed one.
       return s.conversion.format == Settings().conversion.format
                  ? std::string()
                  : std::string(NamesOf(s.conversion.format).key);
     }},
    {"quality",
     [](Settings& s, std::string_view v) {
       return SetNumber("quality", v, s.conversion.jpeg.quality);
     },
     [](const Settings& s) {
       const int quality = s.conversion.jpeg.quality;
       return quality == Settings().conversion.jpeg.quality ? std::string()
                                                            : std::to_string(quality);
     }},
    Switch("grey", [](Settings& s) -> bool& { return s.conversion.jpeg.grey; }),
    {"smoothing",
     [](Settings& s, std::string_view v) {
       return SetNumber("smoothing", v, s.conversion.jpeg.smoothing);
     },
     [](const Settings& s) {
       const int smoothing = s.conversion.jpeg.smoothing;
       return smoothing == Settings().conversion.jpeg.smoothing ? std::string()
                                                                : std::to_string(smoothing);
     }},
    Switch(
        "no-optimize", [](Settings& s) -> bool& { return s.conversion.jpeg.optimizeCoding; },
        false),
    Switch("progressive", [](Settings& s) -> bool& { return s.conversion.jpeg.progressive; }),
    Switch("smaller", [](Settings& s) -> bool& { return s.conversion.smaller; }),
    {"max-bytes",
     [](Settings& s, std::string_view v) { return ParseBytes(v, s.conversion.maxBytes); },
     [](const Settings& s) {
       // A zero budget is the default and gives no text.
       return s.conversion.maxBytes == 0 ? std::string() : BytesText(s.conversion.maxBytes);
     }},
    {"fit",
     [](Settings& s, std::string_view v) {
       return ParseBox(v, s.conversion.fitWidth, s.conversion.fitHeight);
     },
     [](const Settings& s) {
       // Only fitWidth decides whether a box is set; the height is printed along with it.
       return s.conversion.fitWidth == 0 ? std::string()
                                         : BoxText(s.conversion.fitWidth, s.conversion.fitHeight);
     }},
    Switch("skip-larger", [](Settings& s) -> bool& { return s.skipLarger; }),
    Switch("keep-dates", [](Settings& s) -> bool& { return s.keepDates; }),
    Switch("keep-metadata", [](Settings& s) -> bool& { return s.conversion.keepMetadata; }),
    Switch("keep-existing", [](Settings& s) -> bool& { return s.keepExisting; }),
    Switch("beside-source", [](Settings& s) -> bool& { return s.besideSource; }),
}};

const NamedSetting* Find(std::string_view name) {
  const auto found =
      std::ranges::find_if(kSettings, [name](const NamedSetting& s) { return s.name == name; });
  // Gives nullptr for a name with no row here. SetNamed reports that, while NamedValues needs
  // every option-table setting to have a row.
  return found == kSettings.end() ? nullptr : &*found;
}

}  // namespace

std::span<const std::string_view> SettingNames() {
  // Built once on the first call; the returned span points into this static vector, so it stays
  // valid.
  static const auto names = [] {
    std::vector<std::string_view> list;
    for (const OptionRow& row : OptionTable()) {
      if (row.setting) list.push_back(row.longName);
    }
    return list;
  }();
  return names;
}

bool IsSwitch(std::string_view name) {
  const NamedSetting* setting = Find(name);
  return setting != nullptr && setting->flag != nullptr;
}

std::string SetNamed(Settings& settings, std::string_view name, std::string_view value) {
  const NamedSetting* setting = Find(name);
  if (setting == nullptr) return "unknown setting '" + std::string(name) + "'";
  // Valued settings parse their own text, while switches all go through ParseSwitch.
  if (setting->flag == nullptr) return setting->set(settings, value);
  bool on = false;
  if (std::string error = ParseSwitch(value, on); !error.empty()) return error;
  // The flag is stored only after the value parsed, so a refused value changes nothing.
  setting->flag(settings) = on == setting->on;
  return {};
}

std::vector<std::pair<std::string, std::string>> NamedValues(const Settings& settings) {
  std::vector<std::pair<std::string, std::string>> values;
  for (const std::string_view name : SettingNames()) {
    // Every name from SettingNames must have a row in kSettings, since the pointer is used without
    // a check.
    const NamedSetting& setting = *Find(name);
    // `flag` needs a mutable Settings, so it reads a copy rather than the caller's.
    Settings copy = settings;
    // A switch gives "true" only when its flag equals `on`, the non-default state. Otherwise its
    // text is empty and the switch is left out.
    std::string text = setting.flag == nullptr            ? setting.text(settings)
                       : setting.flag(copy) == setting.on ? std::string("true")
                                                          : std::string();
    if (!text.empty()) {
      values.emplace_back(std::string(setting.name), std::move(text));
    }
  }
  return values;
}

std::string Conflict(const Settings& settings) {
  if (settings.conversion.maxBytes != 0 &&
      settings.conversion.jpeg.quality < kLowestBudgetQuality) {
    return "max-bytes lowers the quality as far as " + std::to_string(kLowestBudgetQuality) +
           ": the quality must be " + std::to_string(kLowestBudgetQuality) + " or more";
  }
  if (settings.conversion.smaller && settings.conversion.jpeg.smoothing != 0) {
    return "smoothing does not apply to smaller files: leave one of them out";
  }
  if (settings.conversion.jpeg.progressive && settings.conversion.format != OutputFormat::Jpeg) {
    return "progressive is JPEG's alone: it cannot go with the format " +
           std::string(NamesOf(settings.conversion.format).key);
  }
  return {};
}

}  // namespace dropshrink::batch
