#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dropshrink::testing {

struct DngShape {
  std::uint32_t width = 32;
  std::uint32_t height = 24;
  // The TIFF orientation tag, 1 to 8.
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  std::string make = "DropShrink";
  std::string model = "Test Bayer";
};

// The sensor value of an RGGB mosaic at (x, y): 12 bits over a black level of 64, a diagonal
// gradient in each colour with a bright square in the middle, so the demosaic has edges to follow
// and each channel its own level.
inline std::uint16_t BayerValue(std::uint32_t x, std::uint32_t y, const DngShape& s) {
  const std::uint32_t channel = (y % 2) * 2 + (x % 2);
  const bool square =
      x > s.width / 3 && x < 2 * s.width / 3 && y > s.height / 3 && y < 2 * s.height / 3;
  const std::uint32_t base = 200 + 600 * channel + (x * 2000 / s.width) + (y * 1000 / s.height);
  return static_cast<std::uint16_t>(64 + (square ? base + 800 : base) % 4000);
}

// An uncompressed 16-bit Bayer DNG written by libtiff: one strip, CFA pattern RGGB, an sRGB-like
// colour matrix, an as-shot white balance, black 64, white 4095. Returns `path`, or "" when
// libtiff could not write it.
inline std::string WriteBayerDng(const DngShape& s, const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) return "";
  const std::uint8_t version[4] = {1, 4, 0, 0};
  const std::uint16_t repeat[2] = {2, 2};
  const std::uint8_t pattern[4] = {0, 1, 1, 2};
  const float matrix[9] = {0.8f, -0.2f, -0.1f, -0.3f, 1.2f, 0.1f, 0.0f, 0.1f, 0.7f};
  const float neutral[3] = {0.5f, 1.0f, 0.7f};
  const float black[1] = {64.0f};
  const std::uint32_t white[1] = {4095};
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, s.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, s.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 32803);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, s.height);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, s.orientation);
  TIFFSetField(tiff, TIFFTAG_MAKE, s.make.c_str());
  TIFFSetField(tiff, TIFFTAG_MODEL, s.model.c_str());
  TIFFSetField(tiff, TIFFTAG_DATETIME, "2026:12:13 10:20:30");
  TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
  TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, (s.make + " " + s.model).c_str());
  TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
  TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, pattern);
  TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, matrix);
  TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
  TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
  TIFFSetField(tiff, TIFFTAG_BLACKLEVEL, 1, black);
  TIFFSetField(tiff, TIFFTAG_WHITELEVEL, 1, white);
  std::vector<std::uint16_t> row(s.width);
  bool written = true;
  for (std::uint32_t y = 0; y < s.height && written; ++y) {
    for (std::uint32_t x = 0; x < s.width; ++x) row[x] = BayerValue(x, y, s);
    written = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
  }
  TIFFClose(tiff);
  return written ? path : "";
}

}  // namespace dropshrink::testing
