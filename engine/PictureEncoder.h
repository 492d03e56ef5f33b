#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Failure.h"
#include "engine/JpegSettings.h"
#include "engine/OutputFormat.h"
#include "engine/PictureFacts.h"
#include "engine/UprightSamples.h"

namespace dropshrink {

// What writing a format needs to know before its encoder runs.
struct EncoderFacts {
  OutputFormat format;
  // The longest side, in pixels, a file of the format holds.
  std::int64_t largestSide;
  // How the samples of a grey output are laid out for this encoder.
  GreyLayout greyForm;
  // The most heap encoding an upright picture holds, the samples it is given included: so much a
  // pixel, and so much beyond.
  std::uint64_t peakBytesPerPixel;
  std::uint64_t fixedBytes;
};

// An output format whose encoder takes the whole picture at once and makes the whole file in
// memory: the one interface EncodedWriter writes every such format through.
class PictureEncoder {
 public:
  explicit PictureEncoder(const EncoderFacts& facts) : facts_(facts) {}
  virtual ~PictureEncoder() = default;

  // As failures name the format: "WebP".
  std::string_view Name() const { return NamesOf(facts_.format).title; }
  std::int64_t LargestSide() const { return facts_.largestSide; }
  GreyLayout GreyForm() const { return facts_.greyForm; }
  std::uint64_t PeakBytes(std::int64_t width, std::int64_t height) const {
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
               facts_.peakBytesPerPixel +
           facts_.fixedBytes;
  }
  // Encodes `samples` at the settings' quality, with the facts' colour profile, EXIF and XMP,
  // into `file`. May release the samples once it holds its own copy.
  virtual FailureReason Encode(UprightSamples& samples, const JpegSettings& settings,
                               const PictureFacts& facts, std::vector<std::uint8_t>& file) = 0;

 private:
  EncoderFacts facts_;
};

}  // namespace dropshrink
