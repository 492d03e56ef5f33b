#pragma once

#include <span>
#include <string_view>

namespace dropshrink {

// A format a reader takes, as users and desktops know it. Each reader declares its own beside
// itself, so that adding a reader adds its names everywhere they are listed.
struct PictureFormat {
  // As the help and the manual name it: "JPEG", "Photo CD".
  std::string_view name;
  // Lower case, with the dot; the first is the usual one.
  std::span<const std::string_view> suffixes;
  // The media types a desktop entry offers the program for.
  std::span<const std::string_view> mediaTypes;
};

}  // namespace dropshrink
