/*
 * Starts the window program: the window objects are made and get the settings, their teardown
 * becomes the exit routine, then the skin toolkit and MainWindow start. RunApplication adds the
 * hand-over of paths and runs the message loop.
 */
#include "app/Application.h"

#include <filesystem>

#include "app/ConversionSettings.h"
#include "app/DropFlow.h"
#include "app/MainWindow.h"
#include "app/OpenWith.h"
#include "app/WindowObjects.h"
#include "platform/window/WindowHost.h"
#include "skin/SkinToolkit.h"

namespace app {

platform::WindowHandle StartApplication() {
  CreateWindowObjects();
  Objects().settings = ReadWindowSettings();
  platform::SetExitRoutine(DestroyWindowObjects);
  skin::StartSkinToolkit();
  return platform::LoadStartupWindow(MainWindowDefinition());
}

int RunApplication(const std::vector<std::string>& paths) {
  StartApplication();
  if (!paths.empty()) {
    // Posted rather than called, so the drop is handled only once the message loop runs.
    platform::PostTask(
        [dropped = DroppedText(AbsolutePaths(paths))]() mutable { OnFilesDropped(dropped); });
  }
  platform::RunMessageLoop();
  return 0;
}

}  // namespace app
