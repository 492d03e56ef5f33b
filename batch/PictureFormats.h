#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/PictureFormat.h"

namespace dropshrink::batch {

// Every format, in the order the readers try them.
std::span<const PictureFormat> PictureFormats();

// True when the name ends in a suffix of a picture the engine reads. Letter case is ignored and
// ".tif" counts, so camera and scanner names (DSC_0001.JPG, scan.tif) are taken.
bool IsSupportedImage(std::string_view path);

// Every suffix of the table in its order, the last two joined by `last` and the others by
// `between`: ".jpg, .jpeg, ... or .webp".
std::string SuffixList(std::string_view between, std::string_view last);
// Every format's name likewise: "JPEG, BMP, ... and WebP".
std::string FormatList(std::string_view between, std::string_view last);

}  // namespace dropshrink::batch
