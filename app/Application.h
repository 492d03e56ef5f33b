#pragma once

#include <string>
#include <vector>

#include "platform/window/WindowTable.h"

namespace app {

// Start-up up to the message loop: the objects, the exit routine, the skin toolkit and
// MainWindow. The handle of MainWindow, 0 when it could not be made.
platform::WindowHandle StartApplication();
// Start-up, then the message loop until MainWindow is gone, then the exit routine. Paths given
// (a file manager's "Open With") are taken as a drop of them once the loop runs.
int RunApplication(const std::vector<std::string>& paths = {});

}  // namespace app
