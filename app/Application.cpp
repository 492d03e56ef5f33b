#include "app/Application.h"

#include <filesystem>

#include "app/DropHandling.h"
#include "app/Globals.h"
#include "app/MainWindow.h"
#include "platform/window/WindowHost.h"
#include "skin/SkinToolkit.h"

namespace app {

void CreateApplicationObjects() {
  MainSkin = std::make_unique<skin::SkinWindow>();
  StatusPicture = std::make_unique<skin::PngPictureBox>();
  HelpSkin = std::make_unique<skin::SkinWindow>();
}

void ShutdownApplication() {
  // Waits for the pictures in flight, so that none is left half-written.
  Batch.reset();
  NotConverted.clear();
  OutcomeShown = false;
  // The objects go; their windows, properties and pictures stay, as the toolkit leaves them.
  MainSkin.reset();
  StatusPicture.reset();
  OutputFolder.clear();
  BrowseStartFolder.clear();
  HelpSkin.reset();
}

platform::WindowHandle StartApplication() {
  CreateApplicationObjects();
  platform::SetExitRoutine(ShutdownApplication);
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
