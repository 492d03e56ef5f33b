#pragma once

#include <QtGui/qwindowdefs.h>

namespace platform {

// Whether a compositing manager blends the native window over what lies behind it. Without one, X
// shows a translucent window's colours as if over black. Asks the X server each time, so a
// compositor that starts or stops is seen at the next question; true where there is no X server
// (Wayland composites always).
bool CompositorRuns(WId window);

}  // namespace platform
