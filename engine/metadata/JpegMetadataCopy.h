#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace dropshrink {

// A small JPEG stream that holds only the first EXIF and the first XMP segment of the JPEG file at
// `path`, for exiv2 to read. exiv2 also reads every ICC profile chunk, and one damaged profile
// size makes it refuse the whole file, EXIF and all; it joins chunks at a cost that grows with the
// square of their number, so 255 large chunks take seconds. The program carries the profile
// itself. Empty optional for a file that is not JPEG or cannot be read.
std::optional<std::vector<std::uint8_t>> JpegMetadataCopy(const char* path);

}  // namespace dropshrink
