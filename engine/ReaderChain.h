#pragma once

#include "engine/ConversionResult.h"
#include "engine/PictureFacts.h"
#include "engine/PixelSize.h"
#include "engine/RasterImage.h"

namespace dropshrink {

// Offers the file to every reader in turn; the first whose Open accepts it
// decodes it. kSucceeded, kSourceMissing or kSourceUnreadable.
ConversionResult ReadImageFile(const char* path, RasterImage& target);
ConversionOutcome ReadImageFileWithReason(const char* path, RasterImage& target);
// The same, also telling how the picture is to be shown.
ConversionOutcome ReadImageFileWithReason(const char* path, RasterImage& target,
                                          PictureFacts& facts);
// The same for a picture to be shrunk into `box`: a reader that can may decode it smaller, never
// smaller than it is to be written at, which it then gives in `facts`.
ConversionOutcome ReadImageFileWithReason(const char* path, RasterImage& target,
                                          PictureFacts& facts, PixelSize box);

}  // namespace dropshrink
