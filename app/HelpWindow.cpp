#include "app/HelpWindow.h"

#include "app/MainWindow.h"
#include "app/WindowObjects.h"
#include "resources/Pictures.h"

namespace app {

platform::WindowDefinition HelpWindowDefinition(const platform::Rect& rect) {
  return {.name = kHelpWindowName,
          .rect = rect,
          .caption = "",
          .alwaysOnTop = false,
          .dragAnywhere = false,
          .onCreated = OnHelpWindowCreated,
          .labels = {{.name = "HelpOkLabel",
                      .text = "提示确定",
                      .rect = {190, 50, 240, 90},
                      .onLeftButtonUp = OnHelpOkClicked,
                      .keys = {platform::kKeyReturn, platform::kKeySpace}}},
          .dropTargets = {},
          // Escape closes the help as its OK area does, putting MainWindow back on top.
          .onEscape = OnHelpOkClicked};
}

void OnHelpWindowCreated() {
  Objects().helpSkin.Attach(platform::GetLoadedWindow(kHelpWindowName));
  Objects().helpSkin.SetImageFromBytes(resources::HelpPicture());
  // Off, so that the help window can show above MainWindow.
  platform::SetAlwaysOnTop(platform::GetLoadedWindow(kMainWindowName), false);
}

void OnHelpOkClicked() {
  platform::SetAlwaysOnTop(platform::GetLoadedWindow(kMainWindowName), true);
  platform::DestroyWindow(platform::GetLoadedWindow(kHelpWindowName));
}

}  // namespace app
