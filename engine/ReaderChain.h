#pragma once

#include <span>

#include "engine/ConversionResult.h"
#include "engine/PictureFacts.h"
#include "engine/PictureFormat.h"
#include "engine/PixelSize.h"
#include "engine/RasterImage.h"

namespace dropshrink {

// Every format the readers take, in the order they are tried.
std::span<const PictureFormat> ReaderFormats();

// What the chain would say of `path` without opening it: kSourceMissing or kSourceUnreadable, with
// the reason, for a file no reader can be given (nothing there, a FIFO, a device, a folder, an
// empty file); kSucceeded for one the readers will look at.
ConversionOutcome SourceRefusal(const char* path);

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
