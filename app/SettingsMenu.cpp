#include "app/SettingsMenu.h"

#include <cctype>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/ConversionSettings.h"
#include "app/DropFlow.h"
#include "app/WindowObjects.h"
#include "batch/OptionTable.h"
#include "batch/OptionValues.h"
#include "engine/OutputFormat.h"
#include "platform/window/ContextMenu.h"

namespace app {
namespace {

using dropshrink::batch::Settings;
using platform::MenuItem;

// A choice of the menu: changes the settings, false when the user took it back.
using Choice = std::function<bool(Settings&)>;

// The menu's items and what choosing each one does, by item id.
class MenuBuilder {
 public:
  MenuItem Item(std::string text, Choice choice, bool checkable = false, bool checked = false) {
    choices_.push_back(std::move(choice));
    return {.text = std::move(text),
            .id = static_cast<int>(choices_.size() - 1),
            .checkable = checkable,
            .checked = checked};
  }
  // One of several exclusive values of a setting.
  MenuItem Value(std::string text, bool current, Choice choice) {
    return Item(std::move(text), std::move(choice), true, current);
  }
  // A switch of the setting of this name; one the other settings keep off (smoothing, from the
  // settings file, keeps the smaller encoder off) says why instead.
  MenuItem Switch(std::string text, const char* name, bool on, const Settings& settings) {
    Settings flipped = settings;
    SetNamed(flipped, name, on ? "false" : "true");
    if (const std::string conflict = Conflict(flipped); !conflict.empty()) {
      std::erase(text, '&');
      return {.text = text + ": " + conflict};
    }
    return Item(
        std::move(text),
        [name, on](Settings& s) { return SetNamed(s, name, on ? "false" : "true").empty(); }, true,
        on);
  }
  const std::vector<Choice>& Choices() const { return choices_; }

 private:
  std::vector<Choice> choices_;
};

// A named setting set to a preset value.
Choice Preset(const char* name, std::string value) {
  return [name, value](Settings& s) { return SetNamed(s, name, value).empty(); };
}

// Asks for a value of the named setting, as its option takes it, until one is taken or the user
// cancels; the reason of a refusal is shown with the question.
Choice Custom(const char* name, std::string title, std::string what, std::string current) {
  return [=](Settings& settings) {
    platform::ValueRequest request{.title = title, .label = what, .value = current};
    while (const std::optional<std::string> value = platform::AskForValue(request)) {
      Settings changed = settings;
      std::string error = SetNamed(changed, name, *value);
      if (error.empty()) error = Conflict(changed);
      if (error.empty()) {
        settings = changed;
        return true;
      }
      request.label = what + "\n\n" + error;
      request.value = *value;
    }
    return false;
  };
}

std::string FitText(const Settings& s) {
  return s.conversion.fitWidth == 0
             ? "original"
             : "fit " + dropshrink::batch::BoxText(s.conversion.fitWidth, s.conversion.fitHeight);
}

std::string BytesText(std::uint64_t bytes) {
  const std::string text = dropshrink::batch::BytesText(bytes);
  if (text.ends_with('K')) return text.substr(0, text.size() - 1) + " KB";
  if (text.ends_with('M')) return text.substr(0, text.size() - 1) + " MB";
  return text + " bytes";
}

// The last entry of a submenu of presets: a value of the user's own, marked while the current
// value is none of the presets.
void AddCustom(MenuBuilder& menu, MenuItem& item, bool preset, const std::string& current,
               Choice ask) {
  item.submenu.push_back({.separator = true});
  item.submenu.push_back(
      menu.Value(preset ? "&Custom..." : "&Custom (" + current + ")...", !preset, std::move(ask)));
}

const dropshrink::batch::OptionRow& Row(const char* name) {
  return *dropshrink::batch::FindOption(name);
}

// "1 to 100", from the option's row.
std::string Range(const dropshrink::batch::OptionRow& row) {
  return std::to_string(row.lowest) + " to " + std::to_string(row.highest);
}

// Marks as the item's key the first character of label[from, to) that no item before it in the
// submenu took; `taken` holds those, in lower case.
std::string WithKey(std::string label, std::size_t from, std::size_t to, std::string& taken) {
  for (std::size_t at = from; at < to && at < label.size(); ++at) {
    const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(label[at])));
    if (key == ' ' || taken.find(key) != std::string::npos) continue;
    taken += key;
    label.insert(at, 1, '&');
    break;
  }
  return label;
}

// One entry per preset of the named setting: `text` names a preset for the menu, `prefix` comes
// before it, and the option's default is marked so. Returns whether the current value is one of
// them.
bool AddPresets(MenuBuilder& menu, MenuItem& item, const char* name, const Settings& s,
                std::string taken, const std::string& prefix,
                const std::function<std::string(std::string_view)>& text) {
  const dropshrink::batch::OptionRow& row = Row(name);
  bool preset = false;
  for (const std::string_view value : row.presets) {
    Settings chosen = s;
    const bool current = SetNamed(chosen, name, value).empty() && chosen == s;
    preset = preset || current;
    const std::string shown = text(value);
    std::string label = WithKey(prefix + shown, prefix.size(), prefix.size() + shown.size(), taken);
    if (value == std::to_string(row.standard)) label += " (default)";
    item.submenu.push_back(menu.Value(label, current, Preset(name, std::string(value))));
  }
  return preset;
}

MenuItem SizeMenu(MenuBuilder& menu, const Settings& s) {
  MenuItem size{.text = "&Size: " + FitText(s)};
  const bool original = s.conversion.fitWidth == 0;
  size.submenu.push_back(menu.Value("&Original size", original, [](Settings& c) {
    c.conversion.fitWidth = c.conversion.fitHeight = 0;
    return true;
  }));
  const bool preset = AddPresets(menu, size, "fit", s, "o", "Fit ",
                                 [](std::string_view v) { return std::string(v); }) ||
                      original;
  AddCustom(
      menu, size, preset, FitText(s),
      Custom("fit", "Size",
             "The box each picture is shrunk to fit, never enlarged: WxH, or N for N by N (" +
                 Range(Row("fit")) + ").",
             preset ? "1600x1200"
                    : dropshrink::batch::BoxText(s.conversion.fitWidth, s.conversion.fitHeight)));
  return size;
}

MenuItem QualityMenu(MenuBuilder& menu, const Settings& s) {
  const int quality = s.conversion.jpeg.quality;
  MenuItem item{.text = "&Quality: " + std::to_string(quality)};
  const bool preset = AddPresets(menu, item, "quality", s, "", "",
                                 [](std::string_view v) { return std::string(v); });
  AddCustom(menu, item, preset, std::to_string(quality),
            Custom("quality", "Quality",
                   "Quality, " + Range(Row("quality")) + ": the same look in every format.",
                   std::to_string(quality)));
  return item;
}

MenuItem TargetMenu(MenuBuilder& menu, const Settings& s) {
  const std::uint64_t bytes = s.conversion.maxBytes;
  const std::string lowest = std::to_string(dropshrink::kLowestBudgetQuality);
  MenuItem item{.text = "&Target size: " + (bytes == 0 ? std::string("off") : BytesText(bytes))};
  // A budget lowers the quality as far as kLowestBudgetQuality, so it needs a quality it can lower.
  Settings withBudget = s;
  withBudget.conversion.maxBytes = 1;
  if (!Conflict(withBudget).empty()) {
    item.submenu.push_back({.text = "Needs a quality of " + lowest + " or more"});
    return item;
  }
  item.submenu.push_back(menu.Value("&Off", bytes == 0, [](Settings& c) {
    c.conversion.maxBytes = 0;
    return true;
  }));
  const bool preset = AddPresets(menu, item, "max-bytes", s, "o", "",
                                 [](std::string_view v) {
                                   std::uint64_t value = 0;
                                   dropshrink::batch::ParseBytes(v, value);
                                   return BytesText(value);
                                 }) ||
                      bytes == 0;
  AddCustom(
      menu, item, preset, BytesText(bytes),
      Custom("max-bytes", "Target size",
             "The most bytes each output may take; its quality is lowered as far as " + lowest +
                 " to fit. A number, with K after it for 1024 bytes or M for 1048576.",
             bytes == 0 ? "500K" : dropshrink::batch::BytesText(bytes)));
  return item;
}

// One entry per output format, the current one marked; a format the other settings rule out
// (progressive is JPEG's alone) says why instead.
MenuItem FormatMenu(MenuBuilder& menu, const Settings& s) {
  MenuItem item{.text = "&Format: " + std::string(dropshrink::NamesOf(s.conversion.format).title)};
  std::string taken;
  for (const dropshrink::OutputFormatName& names : dropshrink::OutputFormatNames()) {
    Settings chosen = s;
    chosen.conversion.format = names.format;
    std::string label = std::string(names.title);
    if (const std::string conflict = Conflict(chosen); !conflict.empty()) {
      item.submenu.push_back({.text = label + ": " + conflict});
      continue;
    }
    label = WithKey(label, 0, label.size(), taken);
    if (names.key == Row("format").standardText) label += " (default)";
    item.submenu.push_back(menu.Value(label, names.format == s.conversion.format,
                                      Preset("format", std::string(names.key))));
  }
  return item;
}

std::vector<MenuItem> Items(MenuBuilder& menu, const Settings& s) {
  std::vector<MenuItem> items;
  if (BatchRunning()) {
    items.push_back({.text = "These apply to the next drop"});
    items.push_back({.separator = true});
  }
  items.push_back(SizeMenu(menu, s));
  items.push_back(FormatMenu(menu, s));
  items.push_back(QualityMenu(menu, s));
  items.push_back(TargetMenu(menu, s));
  items.push_back({.separator = true});
  items.push_back(menu.Switch("Keep &camera data", "keep-metadata", s.conversion.keepMetadata, s));
  items.push_back(menu.Switch("Keep &dates", "keep-dates", s.keepDates, s));
  items.push_back(menu.Switch("&Progressive", "progressive", s.conversion.jpeg.progressive, s));
  items.push_back(menu.Switch("S&maller files (slower)", "smaller", s.conversion.smaller, s));
  items.push_back(
      menu.Switch("Skip when &larger than the original", "skip-larger", s.skipLarger, s));
  items.push_back(menu.Switch("&Grey", "grey", s.conversion.jpeg.grey, s));
  items.push_back({.separator = true});
  items.push_back(
      {.text = std::string("&Existing files: ") + (s.keepExisting ? "keep" : "replace"),
       .submenu = {menu.Value("&Replace them", !s.keepExisting, Preset("keep-existing", "false")),
                   menu.Value("&Keep them, skip the picture", s.keepExisting,
                              Preset("keep-existing", "true"))}});
  items.push_back(
      {.text = std::string("Sa&ve: ") + (s.besideSource ? "beside each original" : "ask each time"),
       .submenu = {
           menu.Value("&Ask for a folder each time", !s.besideSource,
                      Preset("beside-source", "false")),
           menu.Value("&Beside each original", s.besideSource, Preset("beside-source", "true"))}});
  return items;
}

}  // namespace

void OnMainWindowContextMenu(platform::Point screen) {
  MenuBuilder menu;
  const std::vector<MenuItem> items = Items(menu, Objects().settings);
  const std::optional<int> chosen = platform::ChooseFromMenu(screen, items);
  // The window may have gone while the menu was open.
  if (!chosen || !WindowObjectsAlive()) return;
  Settings changed = Objects().settings;
  if (!menu.Choices().at(static_cast<std::size_t>(*chosen))(changed) || !WindowObjectsAlive()) {
    return;
  }
  const Settings before = std::exchange(Objects().settings, changed);
  if (const std::string problem = WriteConversionChange(before, changed); !problem.empty()) {
    TellAboutSettings(problem);
  }
}

}  // namespace app
