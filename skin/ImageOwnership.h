#pragma once

#include "platform/window/Imaging.h"
#include "platform/window/WindowTable.h"

// A picture stored in a window's "PngControl_BackImage" belongs to that property: it is
// disposed once no window's property names it any more, whether it was replaced or its window
// was destroyed. A window lives for days and gets a new picture at every drop.
namespace skin {

// Stores the image (0 for none) as the window's picture. False, with nothing changed, when the
// window is none; the image then stays the caller's.
bool SetBackImage(platform::WindowHandle window, platform::ImageHandle image);

}  // namespace skin
