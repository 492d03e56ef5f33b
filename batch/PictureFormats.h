#pragma once

#include <span>
#include <string>
#include <string_view>

namespace dropshrink::batch {

// A format the readers take, as users and desktops know it.
struct PictureFormat {
  // As the help and the manual name it: "JPEG", "Photo CD".
  std::string_view name;
  // Lower case, with the dot; the first is the usual one.
  std::span<const std::string_view> suffixes;
  // The media types a desktop entry offers the program for.
  std::span<const std::string_view> mediaTypes;
};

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
