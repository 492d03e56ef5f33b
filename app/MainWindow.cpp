/*
 * Describes MainWindow to the window host and handles its labels. OnMainWindowCreated runs once
 * the host has made the window: it attaches the skin, lays the status picture over the whole
 * client area and registers the drop target on the skin's handle. Help opens a modal window placed
 * beside MainWindow. Close stops any batch before destroying the window.
 */
#include "app/MainWindow.h"

#include "app/DropFlow.h"
#include "app/HelpPlacement.h"
#include "app/HelpWindow.h"
#include "app/SettingsMenu.h"
#include "app/WindowObjects.h"
#include "resources/Pictures.h"

namespace app {
namespace {

// This name ties the drop target in the definition to the RegisterDropTarget call that arms it.
constexpr const char* kDropTargetName = "DropTarget";

platform::WindowHandle MainWindow() {
  return platform::GetLoadedWindow(kMainWindowName);
}

}  // namespace

platform::WindowDefinition MainWindowDefinition() {
  return {.name = kMainWindowName,
          .rect = {50, 50, 450, 150},
          .caption = "",
          .alwaysOnTop = true,
          .dragAnywhere = true,
          .onCreated = OnMainWindowCreated,
          .labels = {{.name = "HelpLabel",
                      .text = "帮助",
                      .rect = {0, 0, 80, 20},
                      .onLeftButtonUp = OnHelpClicked,
                      .keys = {platform::kKeyF1}},
                     {"MinimizeLabel", "最小化", {348, 0, 366, 20}, OnMinimizeClicked},
                     {"CloseLabel", "关闭", {370, 0, 388, 20}, OnCloseClicked},
                     {.name = kResultsLabelName,
                      .text = "结果",
                      .rect = {20, 24, 380, 100},
                      .onLeftButtonUp = OnResultsClicked,
                      .visible = false,
                      .keys = {platform::kKeyReturn, platform::kKeySpace}}},
          .dropTargets = {{kDropTargetName, "拖放对象", {136, 32, 166, 62}, OnFilesDropped}},
          .onEscape = StopBatch,
          .onContextMenu = OnMainWindowContextMenu};
}

void OnMainWindowCreated() {
  const platform::WindowHandle window = MainWindow();
  Objects().mainSkin.Attach(window);
  Objects().mainSkin.SetImageFromBytes(resources::SkinPicture());
  // The status picture covers the full 400 x 100 area from (0, 0), on top of the skin.
  Objects().statusPicture.Create(Objects().mainSkin.GetHandle(), 0, 0, 400, 100);
  Objects().statusPicture.SetImageFromBytes(resources::DragHintPicture());
  Objects().mainSkin.Refresh();
  // This call needs the skin's handle, so it must come after Attach.
  platform::RegisterDropTarget(window, kDropTargetName, Objects().mainSkin.GetHandle());
}

void OnHelpClicked() {
  // Beside MainWindow wherever it was moved, and all of it on screen.
  const platform::WindowHandle main = MainWindow();
  // If the rect is unknown, an empty Rect is used, so the help is placed from the screen's origin.
  const platform::Rect mainRect = platform::GetWindowRect(main).value_or(platform::Rect{});
  platform::LoadModalWindow(
      HelpWindowDefinition(PlaceBeside(mainRect, kHelpWindowSize, platform::ScreenAreaOf(main))));
}

void OnMinimizeClicked() {
  platform::MinimizeWindow(MainWindow());
}

void OnCloseClicked() {
  // The batch is stopped first, as Escape does, while the window still exists.
  StopBatch();
  platform::DestroyWindow(MainWindow());
}

}  // namespace app
