#include "engine/ConversionPipeline.h"

#include <memory>
#include <utility>

#include "engine/EncodedWriter.h"
#include "engine/OrientedRows.h"
#include "engine/OutputFailure.h"
#include "engine/QualitySearch.h"
#include "engine/ReaderChain.h"
#include "engine/Resample.h"
#include "engine/avif/AvifWriter.h"
#include "engine/jpeg/JpegCodec.h"
#include "engine/jpeg/smaller/SmallerWriter.h"
#include "engine/jxl/JxlWriter.h"
#include "engine/metadata/CameraData.h"
#include "engine/webp/WebpWriter.h"
#include "platform/files/FileFacts.h"
#include "platform/files/OutputFile.h"

namespace dropshrink {
namespace {

// Shrinks `image` into `fitted` and releases it when `box` asks for a smaller picture; a picture
// inside the box is written as without one. The reason a shrink failed, with the size when the
// temporary folder could not hold it.
FailureReason FitIntoBox(RasterImage& image, RasterImage& fitted, const PictureFacts& facts,
                         PixelSize box, bool grey, bool keepsAlpha) {
  const PixelSize stored{image.Width(), image.Height()};
  const PixelSize size = box.width == 0 ? stored : FitTarget(image, facts, box);
  if (size == stored) return {};
  FailureReason reason = ResampleForWriter(image, fitted, size, grey, keepsAlpha);
  image.Release();
  if (reason.failure == Failure::TempSpaceShort) {
    reason.width = static_cast<std::uint64_t>(size.width);
    reason.height = static_cast<std::uint64_t>(size.height);
  }
  return reason;
}

// Puts the source's EXIF and XMP, fitted to `picture` turned upright, into `facts`; says what
// could not be carried.
MetadataLoss CarryMetadata(const char* sourcePath, const RasterImage& picture,
                           PictureFacts& facts) {
  const bool turned = SwapsSides(facts.orientation);
  CameraData camera = ReadCameraData(sourcePath, turned ? picture.Height() : picture.Width(),
                                     turned ? picture.Width() : picture.Height());
  facts.exif = std::move(camera.exif);
  facts.xmp = std::move(camera.xmp);
  return camera.loss;
}

// The settings' own quality, or under a byte budget the highest that meets it. `Codec` is
// JpegCodec, SmallerWriter or EncodedWriter, as for the functions below.
template <class Codec>
QualityChoice ChooseQuality(Codec& codec, const RasterImage& picture,
                            const ConversionOptions& options, const PictureFacts& facts) {
  if (options.maxBytes == 0) return {.quality = options.jpeg.quality};
  JpegSettings tried = options.jpeg;
  // Tried from the picture as read; only the output's own write may take its rows.
  return HighestQualityWithin(
      options.maxBytes, options.jpeg.quality,
      [&](std::int32_t quality) {
        tried.quality = quality;
        return codec.EncodedBytes(picture, tried, facts);
      },
      [&] { return codec.LastFailure(); });
}

// The bytes the camera data kept adds to an output: each block in a segment of its own, behind a
// marker and a length.
std::uint64_t MetadataBytes(const PictureFacts& facts) {
  std::uint64_t bytes = 0;
  for (const std::vector<std::uint8_t>* block : {&facts.exif, &facts.xmp}) {
    if (!block->empty()) bytes += block->size() + 4;
  }
  return bytes;
}

// A budget no quality meets; when the output would have met it without the camera data kept, the
// reason says so, since leaving that out is then what the user can do.
ConversionOutcome OverBudget(const QualityChoice& choice, std::uint64_t budget,
                             const PictureFacts& facts) {
  const std::uint64_t metadata = MetadataBytes(facts);
  const bool metadataToBlame =
      metadata > 0 && metadata <= choice.smallest && choice.smallest - metadata <= budget;
  return {kWriteFailed,
          {.failure = metadataToBlame ? Failure::OverBudgetWithMetadata : Failure::OverBudget,
           .bytes = choice.smallest,
           .budget = budget,
           .metadataBytes = metadataToBlame ? metadata : 0}};
}

// Why the codec could not write a picture of `size` to `destinationPath`, as the caller is told.
template <class Codec>
ConversionOutcome WriteFailure(const Codec& codec, PixelSize size, const char* destinationPath) {
  const auto width = static_cast<std::uint64_t>(size.width);
  const auto height = static_cast<std::uint64_t>(size.height);
  // Beyond what a JPEG file can hold: the source is one this program cannot convert.
  if (codec.LastFailure() == Failure::TooLarge) {
    return {kSourceUnreadable, {.failure = Failure::TooLarge, .width = width, .height = height}};
  }
  FailureReason reason = codec.LastWriteReason();
  // A store names its own folder; any other failure concerns the output.
  if (!IsTempFolderFailure(reason.failure)) reason.place = destinationPath;
  // The picture's size says what the temporary folder could not hold.
  if (reason.failure == Failure::TempSpaceShort) {
    reason.width = width;
    reason.height = height;
  }
  return {kWriteFailed, reason};
}

// Encodes `picture`, which it releases, and gives the output its name.
template <class Codec>
ConversionOutcome WritePicture(Codec& codec, RasterImage& picture, const char* destinationPath,
                               const ConversionOptions& options, const PictureFacts& facts,
                               const platform::ReplaceRules& replace, SizeLimitedOutput* limit) {
  const PixelSize size{picture.Width(), picture.Height()};
  const QualityChoice choice = ChooseQuality(codec, picture, options, facts);
  if (choice.failure == Failure::OverBudget) return OverBudget(choice, options.maxBytes, facts);
  JpegSettings chosen = options.jpeg;
  chosen.quality = choice.quality;
  if (choice.failure == Failure::None && codec.Write(destinationPath, std::move(picture), chosen,
                                                     facts, nullptr, replace, limit) == 1) {
    return {kSucceeded, {}};
  }
  return WriteFailure(codec, size, destinationPath);
}

// Writes `picture` in the options' format.
ConversionOutcome WriteInFormat(RasterImage& picture, const char* destinationPath,
                                const ConversionOptions& options, const PictureFacts& facts,
                                const platform::ReplaceRules& replace, SizeLimitedOutput* limit) {
  std::unique_ptr<PictureEncoder> encoder;
  switch (options.format) {
    case OutputFormat::Jpeg:
      break;
    case OutputFormat::Webp:
      encoder = std::make_unique<WebpWriter>(options.smaller, options.threads);
      break;
    case OutputFormat::Avif:
      encoder = std::make_unique<AvifWriter>(options.smaller, options.threads);
      break;
    case OutputFormat::Jxl:
      encoder = std::make_unique<JxlWriter>(options.smaller, options.threads);
      break;
  }
  if (encoder != nullptr) {
    EncodedWriter writer(*encoder);
    return WritePicture(writer, picture, destinationPath, options, facts, replace, limit);
  }
  if (options.smaller) {
    SmallerWriter writer;
    return WritePicture(writer, picture, destinationPath, options, facts, replace, limit);
  }
  JpegCodec codec;
  return WritePicture(codec, picture, destinationPath, options, facts, replace, limit);
}

}  // namespace

ConversionOutcome ConvertPicture(const char* sourcePath, const char* destinationPath,
                                 const ConversionOptions& options,
                                 const platform::ReplaceRules& rules, SizeLimitedOutput* limit) {
  if (sourcePath == nullptr || destinationPath == nullptr || !IsValid(options)) {
    return {kInvalidArgument, {Failure::InvalidArgument, {}, {}}};
  }
  platform::ReplaceRules replace = rules;
  replace.source = platform::IdentityOf(sourcePath);
  // Nothing is decoded for an output that could not be kept; a source that is not there says so
  // first.
  if (const Failure refusal = DestinationRefusal(destinationPath, replace);
      replace.source && refusal != Failure::None) {
    return {kWriteFailed, {refusal, {}, {}}};
  }
  RasterImage image;
  PictureFacts facts;
  const PixelSize box{options.fitWidth, options.fitHeight};
  ConversionOutcome outcome = ReadImageFileWithReason(sourcePath, image, facts, box);
  if (outcome.result != kSucceeded) return outcome;
  RasterImage fitted;
  // JPEG holds no alpha; every other format keeps it.
  const bool keepsAlpha = options.format != OutputFormat::Jpeg;
  FailureReason fit = FitIntoBox(image, fitted, facts, box, options.jpeg.grey, keepsAlpha);
  if (fit.failure != Failure::None) return {kWriteFailed, std::move(fit)};
  RasterImage& picture = fitted.Width() > 0 ? fitted : image;
  // A source whose metadata cannot all be carried still converts: the picture is what the user
  // wants, and the outcome tells what was left out.
  const MetadataLoss loss =
      options.keepMetadata ? CarryMetadata(sourcePath, picture, facts) : MetadataLoss::None;
  outcome = WriteInFormat(picture, destinationPath, options, facts, replace, limit);
  if (outcome.result == kSucceeded) outcome.metadataLoss = loss;
  return outcome;
}

Failure DestinationRefusal(const char* destination, const platform::ReplaceRules& replace) {
  return FailureOf(platform::RefusalAt(destination, replace));
}

}  // namespace dropshrink
