#pragma once

#include <string>
#include <vector>

namespace platform {

// The paths under which mounted overlays show the file at `path`, which lies in one of their
// layers (lower or upper folders). An overlay gives its files its own device number, so a source
// read through an overlay and the same file written through its layer look like two files by
// device and inode; a destination is judged through these views too. Empty for a file in no
// layer of a mounted overlay, or where the mount table cannot be read.
std::vector<std::string> OverlayViewsOf(const char* path);

}  // namespace platform
