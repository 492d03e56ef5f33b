#pragma once

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dropshrink::testing {

struct TiffShape {
  std::uint32_t width;
  std::uint32_t height;
  std::uint16_t photometric;
  // Samples a pixel; a fourth is an alpha, always opaque.
  std::uint16_t samples;
  // Strips of this many rows, a divisor of the height, or tiles of tile × tile pixels when `tile`
  // is not 0.
  std::uint32_t rowsPerStrip;
  std::uint32_t tile;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  // 8 or 16 bits a sample; a 16-bit sample's low byte varies apart from its high byte.
  std::uint16_t bits = 8;
};

// A deflate TIFF written by libtiff, blocks of 256 × 256 pixels each of its own shade; a palette
// picture's shades are indexes into a palette of reds and greens. Returns `path`, or "" when
// libtiff could not write it.
inline std::string WriteBlockTiff(const TiffShape& s, const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) return "";
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, s.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, s.height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, s.samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, s.bits);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, s.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, s.orientation);
  if (s.samples == 4) {
    const std::uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alpha);
  }
  std::vector<std::uint16_t> red(256), green(256), blue(256, 0x8080);
  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<std::uint16_t>(i * 257);
    green[i] = static_cast<std::uint16_t>((255 - i) * 257);
  }
  if (s.photometric == PHOTOMETRIC_PALETTE) {
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  const std::uint32_t chunkWidth = s.tile != 0 ? s.tile : s.width;
  const std::uint32_t chunkRows = s.tile != 0 ? s.tile : s.rowsPerStrip;
  if (s.tile != 0) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, s.tile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, s.tile);
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
  }
  const std::size_t sampleBytes = s.bits / 8;
  std::vector<std::uint8_t> chunk(std::size_t{chunkWidth} * chunkRows * s.samples * sampleBytes);
  const auto bytes = static_cast<tmsize_t>(chunk.size());
  bool written = true;
  for (std::uint32_t top = 0; top < s.height; top += chunkRows) {
    for (std::uint32_t left = 0; left < s.width; left += chunkWidth) {
      std::uint8_t* sample = chunk.data();
      for (std::uint32_t y = top; y < top + chunkRows; ++y) {
        for (std::uint32_t x = left; x < left + chunkWidth; ++x) {
          for (std::uint16_t c = 0; c < s.samples; ++c) {
            const auto high =
                c == 3 ? 255 : static_cast<std::uint8_t>(y / 256 * 48 + x / 256 * 20 + c * 80);
            if (sampleBytes == 1) {
              *sample++ = high;
            } else {
              const auto low = c == 3 ? 255 : static_cast<std::uint8_t>(x * 13 + y * 7);
              const auto wide = static_cast<std::uint16_t>(high << 8 | low);
              std::memcpy(sample, &wide, 2);
              sample += 2;
            }
          }
        }
      }
      const tmsize_t done =
          s.tile != 0
              ? TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, 0), chunk.data(),
                                     bytes)
              : TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, top, 0), chunk.data(), bytes);
      written = written && done >= 0;
    }
  }
  TIFFClose(tiff);
  return written ? path : "";
}

}  // namespace dropshrink::testing
