#pragma once

#include "platform/window/Geometry.h"

namespace app {

// MainWindow's menu: the conversion settings with the current choices marked. A choice is kept
// in the settings file at once, or the window says why it could not be, and holds from the next
// drop on; a batch under way keeps the settings it began with, and the menu says so.
void OnMainWindowContextMenu(platform::Point screen);

}  // namespace app
