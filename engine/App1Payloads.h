#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace dropshrink {

// What other containers keep of a JPEG's APP1 payloads: the TIFF structure behind "Exif\0\0",
// and the XMP packet behind its namespace. Empty when the payload does not start with its header.
std::span<const std::uint8_t> ExifTiffOf(const std::vector<std::uint8_t>& app1);
std::span<const std::uint8_t> XmpPacketOf(const std::vector<std::uint8_t>& app1);

}  // namespace dropshrink
