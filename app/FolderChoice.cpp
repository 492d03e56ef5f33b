/*
 * Asks the user for a destination folder and remembers it under one settings key.
 * ChooseDestination drives the flow: StartFolder reads that key, BrowseForFolder opens the
 * platform browser and trims the answer, and a non-empty choice is written back for the next drop.
 * Returned folders end in a separator.
 */
#include "app/FolderChoice.h"

#include "app/ConversionSettings.h"
#include "app/WindowObjects.h"
#include "platform/files/DesktopFolder.h"
#include "platform/files/Files.h"
#include "platform/files/TrailingSeparator.h"
#include "platform/window/FolderBrowser.h"
#include "platform/window/Settings.h"
#include "platform/window/WindowHost.h"

namespace app {
namespace {

constexpr std::string_view kLastDestinationKey = "lastDestination";

// Only spaces are trimmed. A text of nothing but spaces gives "".
std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void SetMainWindowOnTop(bool on) {
  platform::SetAlwaysOnTop(Objects().mainSkin.GetHandle(), on);
}

}  // namespace

std::string ChooseDestination() {
  SetMainWindowOnTop(false);
  const std::string chosen = BrowseForFolder(StartFolder(), "另存至", false, true);
  // This runs before the empty check, so MainWindow is back on top even when the user cancels.
  SetMainWindowOnTop(true);
  if (chosen.empty()) return {};
  // A failed write only warns the user. The chosen folder is still returned for this drop.
  if (const std::string problem =
          platform::WriteSetting(platform::kGeneralGroup, kLastDestinationKey, chosen);
      !problem.empty()) {
    TellAboutSettings("the folder chosen is not remembered for the next drop: " + problem);
  }
  return platform::WithTrailingSeparator(chosen);
}

std::string BrowseForFolder(std::string_view startFolder, std::string_view title, bool includeFiles,
                            bool editBox) {
  const std::string chosen = platform::BrowseForFolder(
      {.title = std::string(title),
       .includeFiles = includeFiles,
       .editBox = editBox,
       .initialSelection = [start = std::string(startFolder)] { return start; }});
  return std::string(TrimBlanks(chosen));
}

std::string StartFolder() {
  std::string folder = platform::ReadSetting(kLastDestinationKey);
  // A remembered folder that no longer exists falls back to the desktop.
  if (folder.empty() || !platform::IsFolder(folder.c_str())) folder = platform::DesktopFolder();
  return platform::WithTrailingSeparator(folder);
}

}  // namespace app
