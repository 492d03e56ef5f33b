#pragma once

#include <QImage>
#include <QRegion>

namespace platform {

// The part of a picture that a window cut to shape keeps: every pixel that is not fully
// transparent. Where no compositor blends them, the partly transparent ones show darkened, as
// over black.
QRegion AlphaShape(const QImage& picture);

// The picture as such a window is to show it: every kept pixel in its own colour, opaque, so that
// the edge of the shape takes the picture's colour instead of a dark rim.
QImage OpaqueInsideShape(const QImage& picture);

}  // namespace platform
