#include "engine/avif/AvifWriter.h"

#include <memory>
#include <span>

#include <avif/avif.h>

#include "engine/App1Payloads.h"
#include "engine/QualityCalibration.h"

namespace dropshrink {
namespace {

constexpr int kSpeed = 6;
constexpr int kSmallerSpeed = 4;

// Above the peak resident memory `/usr/bin/time -v` measured for photographs of 0.75, 3 and 12
// megapixels at speeds 4 and 6 (1.12 GB at 12, the samples and the store included): aom keeps
// several 16-bit copies of every plane.
constexpr EncoderFacts kFacts{
    .format = OutputFormat::Avif,
    // aom codes sides up to 65536, but libavif's decoder, and so avifdec and the programs that
    // show AVIF through it, refuse sides above 32768 unless told otherwise.
    .largestSide = 32768,
    .greyForm = GreyLayout::EqualChannels,
    .peakBytesPerPixel = 96,
    .fixedBytes = 100 << 20};

struct ImageDestroy {
  void operator()(avifImage* image) const { avifImageDestroy(image); }
};
struct EncoderDestroy {
  void operator()(avifEncoder* encoder) const { avifEncoderDestroy(encoder); }
};
struct DataFree {
  void operator()(avifRWData* data) const { avifRWDataFree(data); }
};

Failure FailureOfResult(avifResult result) {
  switch (result) {
    case AVIF_RESULT_OK:
      return Failure::None;
    case AVIF_RESULT_OUT_OF_MEMORY:
      return Failure::OutOfMemory;
    case AVIF_RESULT_NO_CODEC_AVAILABLE:
    case AVIF_RESULT_NOT_IMPLEMENTED:
      return Failure::Unsupported;
    default:
      return Failure::InvalidArgument;
  }
}

// The profile, or where there is none, the sRGB the pixels are taken to be in, as CICP.
void DescribeColour(avifImage& image, const PictureFacts& facts) {
  image.yuvRange = AVIF_RANGE_FULL;
  image.matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  if (!facts.iccProfile.empty()) {
    avifImageSetProfileICC(&image, facts.iccProfile.data(), facts.iccProfile.size());
    return;
  }
  image.colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
  image.transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
}

void AddMetadata(avifImage& image, const PictureFacts& facts) {
  const std::span<const std::uint8_t> exif = ExifTiffOf(facts.exif);
  // The EXIF it is given says the orientation is normal, which libavif reads as no turn.
  if (!exif.empty()) avifImageSetMetadataExif(&image, exif.data(), exif.size());
  const std::span<const std::uint8_t> xmp = XmpPacketOf(facts.xmp);
  if (!xmp.empty()) avifImageSetMetadataXMP(&image, xmp.data(), xmp.size());
}

}  // namespace

AvifWriter::AvifWriter(bool smaller, int threads)
    : PictureEncoder(kFacts), smaller_(smaller), threads_(threads) {}

FailureReason AvifWriter::Encode(UprightSamples& samples, const JpegSettings& settings,
                                 const PictureFacts& facts, std::vector<std::uint8_t>& file) {
  const std::unique_ptr<avifImage, ImageDestroy> image(avifImageCreate(
      static_cast<std::uint32_t>(samples.width), static_cast<std::uint32_t>(samples.height), 8,
      settings.grey ? AVIF_PIXEL_FORMAT_YUV400 : AVIF_PIXEL_FORMAT_YUV444));
  if (image == nullptr) return {.failure = Failure::OutOfMemory};
  DescribeColour(*image, facts);
  AddMetadata(*image, facts);
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image.get());
  rgb.depth = 8;
  rgb.format = samples.HasAlpha() ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  rgb.pixels = samples.samples.data();
  rgb.rowBytes = static_cast<std::uint32_t>(samples.width * samples.channels);
  if (const avifResult made = avifImageRGBToYUV(image.get(), &rgb); made != AVIF_RESULT_OK) {
    return {.failure = FailureOfResult(made)};
  }
  // The image holds its own planes now.
  samples = {};
  const std::unique_ptr<avifEncoder, EncoderDestroy> encoder(avifEncoderCreate());
  if (encoder == nullptr) return {.failure = Failure::OutOfMemory};
  encoder->codecChoice = AVIF_CODEC_CHOICE_AOM;
  encoder->maxThreads = threads_;
  encoder->speed = smaller_ ? kSmallerSpeed : kSpeed;
  const int quantizer = AvifQuantizerFor(settings.quality);
  encoder->minQuantizer = encoder->maxQuantizer = quantizer;
  encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = quantizer;
  avifRWData output = AVIF_DATA_EMPTY;
  const std::unique_ptr<avifRWData, DataFree> written(&output);
  if (const avifResult made = avifEncoderWrite(encoder.get(), image.get(), &output);
      made != AVIF_RESULT_OK) {
    return {.failure = FailureOfResult(made)};
  }
  file.assign(output.data, output.data + output.size);
  return {};
}

}  // namespace dropshrink
