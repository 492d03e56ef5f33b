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
    absolute.push_back(failed ? path : made.lexically_normal().string());
  }
  return absolute;
}

std::string DroppedText(const std::vector<std::string>& items) {
  if (items.size() == 1) return items.front();
  std::string dropped;
  for (const std::string& item : items) dropped += item + "\r\n";
  return dropped;
}

std::optional<std::string> TakeHandedOverPaths(const std::vector<std::string>& paths) {
  if (!WindowObjectsAlive()) return "the window is not ready";
  if (paths.empty()) {
    platform::RestoreWindow(platform::GetLoadedWindow(kMainWindowName));
    return std::nullopt;
  }
  // Taken and about to be dropped: a further hand-over waits for its turn like a drop would.
  if (Objects().drops.HoldsHandedOver() || DropUnderWay()) {
    RefuseDrop(paths);
    return "the window is busy with a drop; open the pictures again when it has finished";
  }
  Objects().drops.HoldHandedOver(DroppedText(paths));
  // Held by the session, not the task: the paths end with the window's objects, and no later
  // window of the process takes them.
  platform::PostTask([] {
    if (!WindowObjectsAlive()) return;
    if (std::optional<std::string> dropped = Objects().drops.TakeHandedOver()) {
      OnFilesDropped(*dropped);
    }
  });
  return std::nullopt;
}

}  // namespace app
