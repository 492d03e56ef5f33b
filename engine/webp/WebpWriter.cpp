#include "engine/webp/WebpWriter.h"

#include <memory>

#include <webp/encode.h>

#include "engine/QualityCalibration.h"
#include "engine/webp/WebpChunks.h"

namespace dropshrink {
namespace {

constexpr int kSmallerMethod = 6;

// Above the peak resident memory `/usr/bin/time -v` measured for photographs of 0.75, 3 and 12
// megapixels, methods 4 and 6 alike (7.5 bytes a pixel, the samples and the store included).
constexpr EncoderFacts kFacts{.format = OutputFormat::Webp,
                              // The format's own limit: 14 bits a side.
                              .largestSide = 16383,
                              .greyForm = GreyLayout::EqualChannels,
                              .peakBytesPerPixel = 10,
                              .fixedBytes = 16 << 20};

struct PictureFree {
  void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};
struct WriterClear {
  void operator()(WebPMemoryWriter* writer) const { WebPMemoryWriterClear(writer); }
};

Failure FailureOfEncoding(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
      return Failure::OutOfMemory;
    case VP8_ENC_ERROR_BAD_DIMENSION:
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
    case VP8_ENC_ERROR_FILE_TOO_BIG:
      return Failure::TooLarge;
    default:
      return Failure::InvalidArgument;
  }
}

}  // namespace

WebpWriter::WebpWriter(bool smaller, int threads)
    : PictureEncoder(kFacts), smaller_(smaller), threads_(threads) {}

FailureReason WebpWriter::Encode(UprightSamples& samples, const JpegSettings& settings,
                                 const PictureFacts& facts, std::vector<std::uint8_t>& file) {
  WebPConfig config;
  if (WebPConfigInit(&config) == 0) return {.failure = Failure::Unsupported};
  config.quality = WebpQualityFor(settings.quality);
  if (smaller_) config.method = kSmallerMethod;
  // Splits the analysis and the alpha plane over a second thread; the bytes are the same.
  config.thread_level = threads_ > 1 ? 1 : 0;
  WebPPicture picture;
  if (WebPPictureInit(&picture) == 0) return {.failure = Failure::Unsupported};
  const std::unique_ptr<WebPPicture, PictureFree> owned(&picture);
  picture.width = samples.width;
  picture.height = samples.height;
  const int stride = samples.width * samples.channels;
  const int imported = samples.HasAlpha()
                           ? WebPPictureImportRGBA(&picture, samples.samples.data(), stride)
                           : WebPPictureImportRGB(&picture, samples.samples.data(), stride);
  if (imported == 0) return {.failure = FailureOfEncoding(picture.error_code)};
  // The picture holds its own planes now.
  samples = {};
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  const std::unique_ptr<WebPMemoryWriter, WriterClear> written(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  if (WebPEncode(&config, &picture) == 0) return {.failure = FailureOfEncoding(picture.error_code)};
  file.assign(writer.mem, writer.mem + writer.size);
  return {.failure = AddWebpChunks(file, facts)};
}

}  // namespace dropshrink
