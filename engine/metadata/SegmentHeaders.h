#pragma once

#include <string_view>

namespace dropshrink {

// What an APP1 segment's payload begins with, telling EXIF from XMP.
inline constexpr std::string_view kExifHeader{"Exif\0\0", 6};
inline constexpr std::string_view kXmpHeader{"http://ns.adobe.com/xap/1.0/\0", 29};

}  // namespace dropshrink
