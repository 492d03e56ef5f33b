#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

#include "tests/support/LittleEndianBytes.h"

namespace dropshrink::testing {

// What a PNG file made here declares in its header, and how hard libpng compresses it.
struct PngLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 8;
  int colourType = PNG_COLOR_TYPE_GRAY;
  bool interlaced = false;
  int compressionLevel = -1;  // zlib's default
};

// The PNG file libpng writes for these rows, laid out as the header says (16-bit samples
// big-endian); rows may share one buffer.
inline Bytes PngOfRows(const PngLayout& layout, std::vector<png_bytep> rows) {
  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const auto append = [](png_structp to, png_bytep data, png_size_t length) {
    auto& bytes = *static_cast<Bytes*>(png_get_io_ptr(to));
    bytes.insert(bytes.end(), data, data + length);
  };
  png_set_write_fn(png, &file, append, nullptr);
  png_set_compression_level(png, layout.compressionLevel);
  png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colourType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

}  // namespace dropshrink::testing
