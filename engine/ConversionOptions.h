#pragma once

#include <cstdint>

#include "engine/JpegSettings.h"
#include "engine/OutputFormat.h"

namespace dropshrink {

// The lowest quality a byte budget lowers the quality to.
inline constexpr std::int32_t kLowestBudgetQuality = 10;

// What a conversion does beyond writing the picture with its JPEG settings. The defaults are the
// window's: the picture at its own size, no byte budget, no metadata carried over.
struct ConversionOptions {
  JpegSettings jpeg = kApplicationSettings;
  // The most bytes the output may take, met by lowering the quality as far as
  // kLowestBudgetQuality; 0 for no budget.
  std::uint64_t maxBytes = 0;
  // The source's EXIF and XMP carried into the output, fitted to its upright pixels.
  bool keepMetadata = false;
  // A box the picture, turned upright, is shrunk to fit, keeping its shape; never enlarged. 1 to
  // kMaxFitSide a side, or both 0 for the picture at its own size.
  int fitWidth = 0;
  int fitHeight = 0;
  // Written by the smaller encoder: fewer bytes at the same look, the same quality setting, still
  // a standard file, in more time. Smoothing does not apply to it.
  bool smaller = false;
  // The format written; the JPEG settings' quality means the same look in each.
  OutputFormat format = OutputFormat::Jpeg;
  // The threads the encoder may use, at least 1: the batch shares the processors between the
  // jobs running at once.
  int threads = 1;

  friend bool operator==(const ConversionOptions&, const ConversionOptions&) = default;
};

// Whether a conversion takes `options`: a quality and smoothing in JpegSettings' ranges (quality
// kLowestBudgetQuality and up under a byte budget, smoothing 0 when smaller), and a fit box as
// described above.
bool IsValid(const ConversionOptions& options);

}  // namespace dropshrink
