#include "app/ConversionSettings.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "batch/Quote.h"
#include "platform/window/Settings.h"

namespace app {
namespace {

using dropshrink::batch::Quote;
using dropshrink::batch::Settings;

constexpr std::string_view kGroup = "conversion";

void TellUnused(const std::string& key, const std::string& value, const std::string& why) {
  std::fprintf(stderr,
               "dropshrink: the settings file's [conversion] %s=%s is not used, the default is: "
               "%s\n",
               Quote(key).c_str(), Quote(value).c_str(), Quote(why).c_str());
}

// Resets the named setting when that ends a conflict of the settings, and says so.
void DropIfConflicting(Settings& settings, const std::string& name,
                       const std::function<void(Settings&)>& reset) {
  const std::string conflict = Conflict(settings);
  Settings without = settings;
  reset(without);
  if (conflict.empty() || Conflict(without) == conflict) return;
  for (const auto& [key, value] : dropshrink::batch::NamedValues(settings)) {
    if (key == name) TellUnused(key, value, conflict);
  }
  settings = without;
}

}  // namespace

dropshrink::batch::Settings ReadConversionSettings() {
  dropshrink::batch::Settings settings;
  for (const auto& [key, value] : platform::ReadSettingGroup(kGroup)) {
    if (const std::string error = SetNamed(settings, key, value); !error.empty()) {
      TellUnused(key, value, error);
    }
  }
  // Of two settings that cannot go together, the one the menu does not offer, or the budget that
  // would lower the user's own quality, is left out.
  DropIfConflicting(settings, "max-bytes", [](Settings& s) { s.conversion.maxBytes = 0; });
  DropIfConflicting(settings, "smoothing", [](Settings& s) { s.conversion.jpeg.smoothing = 0; });
  return settings;
}

bool WriteConversionSettings(const dropshrink::batch::Settings& settings) {
  return platform::WriteSettingGroup(kGroup, dropshrink::batch::NamedValues(settings));
}

}  // namespace app
