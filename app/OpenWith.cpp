/*
 * Puts paths given to the program into the form a drop would give, and feeds paths handed over by
 * a later instance into the drop flow. TakeHandedOverPaths passes them to TakeItems and posts
 * StartWaiting to the event loop.
 */
#include "app/OpenWith.h"

#include <filesystem>

#include "app/DropFlow.h"
#include "app/MainWindow.h"
#include "app/WindowObjects.h"
#include "platform/window/WindowHost.h"

namespace app {

std::vector<std::string> AbsolutePaths(const std::vector<std::string>& paths) {
  std::vector<std::string> absolute;
  for (const std::string& path : paths) {
    std::error_code failed;
    const std::filesystem::path made = std::filesystem::absolute(path, failed);
    // If a path cannot be made absolute, it is kept as given. Otherwise "pics/../a.jpg" under
    // /home/u becomes "/home/u/a.jpg".
    absolute.push_back(failed ? path : made.lexically_normal().string());
  }
  return absolute;
}

std::string DroppedText(const std::vector<std::string>& items) {
  // A single item gets no NUL, because DroppedItems reads a NUL-free text as one path.
  if (items.size() == 1) return items.front();
  std::string dropped;
  for (const std::string& item : items) {
    dropped += item;
    dropped += '\0';
  }
  return dropped;
}

std::optional<std::string> TakeHandedOverPaths(const std::vector<std::string>& paths) {
  if (!WindowObjectsAlive()) return "the window is not ready";
  if (paths.empty()) {
    platform::RestoreWindow(platform::GetLoadedWindow(kMainWindowName));
    return std::nullopt;
  }
  TakeItems(paths);
  // Dropped from the event loop: the folder browser may open, and the answer must not wait for it.
  platform::PostTask(StartWaiting);
  return std::nullopt;
}

}  // namespace app
