#include "app/ConversionSettings.h"

#include <cstdio>
#include <string_view>

#include "batch/OptionValues.h"
#include "batch/Quote.h"
#include "platform/window/Settings.h"

namespace app {
namespace {

using dropshrink::batch::Quote;

constexpr std::string_view kGroup = "conversion";

void TellUnused(const std::string& key, const std::string& value, const std::string& why) {
  std::fprintf(stderr,
               "dropshrink: the settings file's [conversion] %s=%s is not used, the default is: "
               "%s\n",
               Quote(key).c_str(), Quote(value).c_str(), Quote(why).c_str());
}

}  // namespace

dropshrink::batch::Settings ReadConversionSettings() {
  dropshrink::batch::Settings settings;
  for (const auto& [key, value] : platform::ReadSettingGroup(kGroup)) {
    if (const std::string error = SetNamed(settings, key, value); !error.empty()) {
      TellUnused(key, value, error);
    }
  }
  // The budget is what cannot be had: the quality it would lower is the user's own choice.
  if (const std::string conflict = Conflict(settings); !conflict.empty()) {
    TellUnused("max-bytes", dropshrink::batch::BytesText(settings.conversion.maxBytes), conflict);
    settings.conversion.maxBytes = 0;
  }
  return settings;
}

bool WriteConversionSettings(const dropshrink::batch::Settings& settings) {
  return platform::WriteSettingGroup(kGroup, dropshrink::batch::NamedValues(settings));
}

}  // namespace app
