#pragma once

#include <cstdint>
#include <vector>

#include "engine/Failure.h"
#include "engine/PictureFacts.h"

namespace dropshrink {

// Puts the facts' colour profile, EXIF and XMP into the WebP `file`, each in its own chunk
// (ICCP, EXIF, XMP) of an extended file, through libwebpmux. Leaves a file without them as it is.
Failure AddWebpChunks(std::vector<std::uint8_t>& file, const PictureFacts& facts);

}  // namespace dropshrink
