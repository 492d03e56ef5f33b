#include "engine/jxl/JxlWriter.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>

#include "engine/App1Payloads.h"
#include "engine/QualityCalibration.h"

namespace dropshrink {
namespace {

constexpr int kEffort = 7;
constexpr int kSmallerEffort = 8;
constexpr std::uint32_t kSampleBits = 8;
// The first output buffer; it doubles while the encoder has more.
constexpr std::size_t kFirstOutputBytes = 64 << 10;

// Above the peak resident memory `/usr/bin/time -v` measured for photographs of 0.75 and 3
// megapixels (296 MB at 3 and effort 7, 845 MB at effort 8; the samples and the store included):
// libjxl keeps the picture in several float planes, more of them at effort 8.
constexpr EncoderFacts kFacts{.format = OutputFormat::Jxl,
                              // A level 10 codestream's side: 30 bits.
                              .largestSide = std::int64_t{1} << 30,
                              .greyForm = GreyLayout::OneChannel,
                              .peakBytesPerPixel = 110,
                              .fixedBytes = 20 << 20};
constexpr EncoderFacts kSmallerFacts{.format = kFacts.format,
                                     .largestSide = kFacts.largestSide,
                                     .greyForm = kFacts.greyForm,
                                     .peakBytesPerPixel = 290,
                                     .fixedBytes = kFacts.fixedBytes};

struct EncoderDestroy {
  void operator()(::JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};
struct RunnerDestroy {
  void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};

Failure FailureOfEncoder(::JxlEncoder* encoder) {
  switch (JxlEncoderGetError(encoder)) {
    case JXL_ENC_ERR_OOM:
      return Failure::OutOfMemory;
    case JXL_ENC_ERR_NOT_SUPPORTED:
      return Failure::Unsupported;
    default:
      return Failure::InvalidArgument;
  }
}

// The EXIF box holds the offset of the TIFF header within it, then the TIFF structure.
bool AddExif(::JxlEncoder* encoder, std::span<const std::uint8_t> tiff) {
  if (tiff.empty()) return true;
  std::vector<std::uint8_t> box(4, 0);
  box.insert(box.end(), tiff.begin(), tiff.end());
  return JxlEncoderAddBox(encoder, "Exif", box.data(), box.size(), JXL_FALSE) == JXL_ENC_SUCCESS;
}

bool AddXmp(::JxlEncoder* encoder, std::span<const std::uint8_t> xmp) {
  return xmp.empty() ||
         JxlEncoderAddBox(encoder, "xml ", xmp.data(), xmp.size(), JXL_FALSE) == JXL_ENC_SUCCESS;
}

// Whether an ICC profile's colour space, at byte 16 of its header, is grey. A grey output's levels
// come from a colour profile's red, green and blue, which one channel cannot be in: it is written
// as grey sRGB.
bool IsGreyProfile(const std::vector<std::uint8_t>& profile) {
  constexpr std::size_t kColourSpaceAt = 16;
  constexpr std::array<std::uint8_t, 4> kGrey = {'G', 'R', 'A', 'Y'};
  return profile.size() >= kColourSpaceAt + kGrey.size() &&
         std::equal(kGrey.begin(), kGrey.end(), profile.begin() + kColourSpaceAt);
}

// The picture's header, colour and metadata boxes, before its pixels.
FailureReason Describe(::JxlEncoder* encoder, const UprightSamples& samples,
                       const PictureFacts& facts) {
  const bool alpha = samples.HasAlpha();
  const std::uint32_t colours = alpha ? samples.channels - 1 : samples.channels;
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = static_cast<std::uint32_t>(samples.width);
  info.ysize = static_cast<std::uint32_t>(samples.height);
  info.bits_per_sample = kSampleBits;
  info.num_color_channels = colours;
  info.alpha_bits = alpha ? kSampleBits : 0;
  info.num_extra_channels = alpha ? 1 : 0;
  info.uses_original_profile = JXL_FALSE;
  const std::span<const std::uint8_t> exif = ExifTiffOf(facts.exif);
  const std::span<const std::uint8_t> xmp = XmpPacketOf(facts.xmp);
  // Boxes need the container; without them the file is the bare codestream, as cjxl writes it.
  const bool boxes = !exif.empty() || !xmp.empty();
  if ((boxes && JxlEncoderUseBoxes(encoder) != JXL_ENC_SUCCESS) ||
      JxlEncoderSetBasicInfo(encoder, &info) != JXL_ENC_SUCCESS) {
    return {.failure = FailureOfEncoder(encoder)};
  }
  if (!facts.iccProfile.empty() && (colours == 3 || IsGreyProfile(facts.iccProfile))) {
    // libjxl reads the profile to code the picture in its colours; one it cannot read (an
    // input profile of another colour space, a damaged one) it refuses.
    if (JxlEncoderSetICCProfile(encoder, facts.iccProfile.data(), facts.iccProfile.size()) !=
        JXL_ENC_SUCCESS) {
      return {.failure = Failure::ProfileRefused, .format = "JPEG XL"};
    }
  } else {
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, colours == 1 ? JXL_TRUE : JXL_FALSE);
    if (JxlEncoderSetColorEncoding(encoder, &srgb) != JXL_ENC_SUCCESS) {
      return {.failure = FailureOfEncoder(encoder)};
    }
  }
  if (!AddExif(encoder, exif) || !AddXmp(encoder, xmp))
    return {.failure = FailureOfEncoder(encoder)};
  return {};
}

// Takes the encoder's output until it has no more.
bool Drain(::JxlEncoder* encoder, std::vector<std::uint8_t>& file) {
  file.resize(kFirstOutputBytes);
  std::size_t used = 0;
  for (;;) {
    std::uint8_t* next = file.data() + used;
    std::size_t left = file.size() - used;
    const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &left);
    used = file.size() - left;
    if (status == JXL_ENC_SUCCESS) break;
    if (status != JXL_ENC_NEED_MORE_OUTPUT) return false;
    file.resize(file.size() * 2);
  }
  file.resize(used);
  return true;
}

}  // namespace

JxlWriter::JxlWriter(bool smaller, int threads)
    : PictureEncoder(smaller ? kSmallerFacts : kFacts), smaller_(smaller), threads_(threads) {}

FailureReason JxlWriter::Encode(UprightSamples& samples, const JpegSettings& settings,
                                const PictureFacts& facts, std::vector<std::uint8_t>& file) {
  const std::unique_ptr<::JxlEncoder, EncoderDestroy> encoder(JxlEncoderCreate(nullptr));
  if (encoder == nullptr) return {.failure = Failure::OutOfMemory};
  std::unique_ptr<void, RunnerDestroy> runner;
  if (threads_ > 1) {
    runner.reset(JxlThreadParallelRunnerCreate(nullptr, static_cast<std::size_t>(threads_)));
    if (runner == nullptr || JxlEncoderSetParallelRunner(encoder.get(), JxlThreadParallelRunner,
                                                         runner.get()) != JXL_ENC_SUCCESS) {
      return {.failure = Failure::OutOfMemory};
    }
  }
  if (FailureReason described = Describe(encoder.get(), samples, facts);
      described.failure != Failure::None) {
    return described;
  }
  JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
  if (frame == nullptr ||
      JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT,
                                       smaller_ ? kSmallerEffort : kEffort) != JXL_ENC_SUCCESS ||
      JxlEncoderSetFrameDistance(frame, JxlDistanceFor(settings.quality)) != JXL_ENC_SUCCESS) {
    return {.failure = FailureOfEncoder(encoder.get())};
  }
  const JxlPixelFormat format{static_cast<std::uint32_t>(samples.channels), JXL_TYPE_UINT8,
                              JXL_NATIVE_ENDIAN, 0};
  if (JxlEncoderAddImageFrame(frame, &format, samples.samples.data(), samples.samples.size()) !=
      JXL_ENC_SUCCESS) {
    return {.failure = FailureOfEncoder(encoder.get())};
  }
  // The encoder holds its own copy of the pixels now.
  samples = {};
  JxlEncoderCloseInput(encoder.get());
  if (!Drain(encoder.get(), file)) return {.failure = FailureOfEncoder(encoder.get())};
  return {};
}

}  // namespace dropshrink
