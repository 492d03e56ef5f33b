#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Failure.h"
#include "engine/JpegSettings.h"
#include "engine/PictureFacts.h"
#include "engine/UprightSamples.h"

namespace dropshrink {

// An output format whose encoder takes the whole picture at once and makes the whole file in
// memory: the one interface EncodedWriter writes every such format through.
class PictureEncoder {
 public:
  virtual ~PictureEncoder() = default;

  // As failures name the format: "WebP".
  virtual std::string_view Name() const = 0;
  // The longest side, in pixels, a file of the format holds.
  virtual std::int64_t LargestSide() const = 0;
  // How the samples of a grey output are laid out for this encoder.
  virtual GreyLayout GreyForm() const = 0;
  // The most heap encoding an upright picture of this size holds, the samples it is given
  // included.
  virtual std::uint64_t PeakBytes(std::int64_t width, std::int64_t height) const = 0;
  // Encodes `samples` at the settings' quality, with the facts' colour profile, EXIF and XMP,
  // into `file`. May release the samples once it holds its own copy.
  virtual FailureReason Encode(UprightSamples& samples, const JpegSettings& settings,
                               const PictureFacts& facts, std::vector<std::uint8_t>& file) = 0;
};

}  // namespace dropshrink
