#pragma once

#include <QImage>
#include <QRegion>

namespace platform {

// The part of a picture that a window cut to shape keeps: every pixel at least half opaque, the
// nearest a shape without partial transparency comes to the picture's edge. Fainter pixels carry
// little of their colour (a few levels of alpha keep almost none of it), so they are cut.
QRegion AlphaShape(const QImage& picture);

// The picture as such a window is to show it: every pixel in its own colour, opaque, so that the
// edge of the shape takes the picture's colour instead of a dark rim.
QImage OpaqueInsideShape(const QImage& picture);

}  // namespace platform
