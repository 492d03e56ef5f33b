#include "app/Application.h"

#include <filesystem>

#include "app/ConversionSettings.h"
#include "app/DropFlow.h"
#include "app/MainWindow.h"
#include "app/WindowObjects.h"
#include "platform/window/WindowHost.h"
#include "skin/SkinToolkit.h"

namespace app {

platform::WindowHandle StartApplication() {
  CreateWindowObjects();
  Objects().settings = ReadConversionSettings();
  platform::SetExitRoutine(DestroyWindowObjects);
  skin::StartSkinToolkit();
  return platform::LoadStartupWindow(MainWindowDefinition());
}

int RunApplication(const std::vector<std::string>& paths) {
  StartApplication();
  if (!paths.empty()) {
    // The got-file text a drop of the same items would give.
    std::string dropped;
    for (const std::string& path : paths) {
      std::error_code failed;
      const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
      dropped += failed ? path : absolute.lexically_normal().string();
      if (paths.size() > 1) dropped += "\r\n";
    }
    platform::PostTask([dropped]() mutable { OnFilesDropped(dropped); });
  }
  platform::RunMessageLoop();
  return 0;
}

}  // namespace app
