#include "engine/ConversionCommand.h"

#include <utility>

#include "engine/FileFunctions.h"
#include "engine/FitSize.h"
#include "engine/MappedStore.h"
#include "engine/OrientedRows.h"
#include "engine/OutputFailure.h"
#include "engine/QualitySearch.h"
#include "engine/ReaderContract.h"
#include "engine/Resample.h"
#include "engine/jpeg/JpegCodec.h"
#include "engine/metadata/CameraData.h"
#include "engine/readers/BmpReader.h"
#include "engine/readers/HeifReader.h"
#include "engine/readers/PcdReader.h"
#include "engine/readers/PcxReader.h"
#include "engine/readers/PngReader.h"
#include "engine/readers/TiffReader.h"
#include "engine/readers/WebpReader.h"
#include "platform/files/FileFacts.h"
#include "platform/files/Files.h"
#include "platform/files/LargeMemory.h"

namespace dropshrink {
namespace {

enum class Attempt { Refused, Decoded, Failed };

// The 768 × 512 base image of a Photo CD file.
constexpr int kPhotoCdResolution = 2;

// Where the chain stands: whether a reader took the file, and the reason to give when the file
// ends unread.
struct Chain {
  Attempt attempt = Attempt::Refused;
  FailureReason reason{Failure::NotThisFormat, {}, {}};
  // The decoding reader's, once one has decoded.
  PictureFacts facts;
};

template <ImageReader Reader, class... OpenArguments>
void TryReader(Chain& chain, Reader& reader, const char* path, RasterImage& target,
               OpenArguments... openArguments) {
  if (chain.attempt != Attempt::Refused) return;
  if (reader.Open(path, target, openArguments..., nullptr) != 1) {
    // A reader that knew the file but refused its variant says more than the readers after it.
    const FailureReason refusal = reader.LastReason();
    if (chain.reason.failure == Failure::NotThisFormat) chain.reason = refusal;
    reader.Close();
    return;
  }
  if (reader.Read() == 1) {
    chain.attempt = Attempt::Decoded;
    chain.reason = {};
    chain.facts = reader.Facts();
    return;
  }
  chain.attempt = Attempt::Failed;
  chain.reason = reader.LastReason();
  reader.Close();
}

}  // namespace

const char* ConversionResultName(std::int32_t result) {
  switch (result) {
    case kSucceeded:
      return "Succeeded";
    case kSourceMissing:
      return "SourceMissing";
    case kSourceUnreadable:
      return "SourceUnreadable";
    case kWriteFailed:
      return "WriteFailed";
    case kInvalidArgument:
      return "InvalidArgument";
    default:
      return "Unknown";
  }
}

ConversionOutcome ReadImageFileWithReason(const char* path, RasterImage& target) {
  PictureFacts facts;
  return ReadImageFileWithReason(path, target, facts);
}

ConversionOutcome ReadImageFileWithReason(const char* path, RasterImage& target,
                                          PictureFacts& facts) {
  return ReadImageFileWithReason(path, target, facts, {});
}

ConversionOutcome ReadImageFileWithReason(const char* path, RasterImage& target,
                                          PictureFacts& facts, PixelSize box) {
  JpegCodec jpeg;
  jpeg.FitInto(box);
  BmpReader bmp;
  TiffReader tiff;
  PngReader png;
  PcxReader pcx;
  PcdReader pcd;
  HeifReader heif;
  WebpReader webp;
  if (!FileExists(path)) {
    if (platform::NameTooLong(path)) return {kSourceUnreadable, {Failure::PathTooLong, {}, {}}};
    return {kSourceMissing, {Failure::SourceMissing, {}, {}}};
  }
  // A FIFO or a device would block a reader's open or never end; a folder reads as nothing.
  if (!platform::IsRegularFile(path)) {
    return {kSourceUnreadable, {Failure::NotRegularFile, {}, {}}};
  }

  // The first reader whose Open accepts the file owns it: a failed Read ends
  // the chain, even if a later reader could have read the file.
  Chain chain;
  TryReader(chain, jpeg, path, target);
  TryReader(chain, bmp, path, target);
  TryReader(chain, tiff, path, target);
  TryReader(chain, png, path, target);
  TryReader(chain, pcx, path, target);
  TryReader(chain, pcd, path, target, kPhotoCdResolution);
  TryReader(chain, heif, path, target);
  TryReader(chain, webp, path, target);
  if (chain.attempt == Attempt::Decoded) {
    facts = std::move(chain.facts);
    return {kSucceeded, {}};
  }
  if (chain.reason.failure == Failure::None) chain.reason.failure = Failure::Corrupt;
  return {kSourceUnreadable, chain.reason};
}

ConversionResult ReadImageFile(const char* path, RasterImage& target) {
  return ReadImageFileWithReason(path, target).result;
}

namespace {

bool IsFitBox(int width, int height) {
  const auto side = [](int s) { return s >= 1 && s <= kMaxFitSide; };
  return (width == 0 && height == 0) || (side(width) && side(height));
}

ConversionOutcome Convert(const char* sourcePath, const char* destinationPath,
                          const ConversionOptions& options, const platform::ReplaceRules& rules,
                          SizeLimitedOutput* limit) {
  const JpegSettings& settings = options.jpeg;
  if (sourcePath == nullptr || destinationPath == nullptr || settings.quality < 1 ||
      settings.quality > 100 || settings.smoothing < 0 || settings.smoothing > 100 ||
      (options.maxBytes != 0 && settings.quality < kLowestBudgetQuality) ||
      !IsFitBox(options.fitWidth, options.fitHeight)) {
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
  // A picture inside the box is written as without one.
  RasterImage fitted;
  const PixelSize size =
      box.width == 0 ? PixelSize{image.Width(), image.Height()} : FitTarget(image, facts, box);
  if (size != PixelSize{image.Width(), image.Height()}) {
    FailureReason reason = ResampleForWriter(image, fitted, size, settings.grey);
    image.Release();
    if (reason.failure == Failure::TempSpaceShort) {
      reason.width = static_cast<std::uint64_t>(size.width);
      reason.height = static_cast<std::uint64_t>(size.height);
    }
    if (reason.failure != Failure::None) return {kWriteFailed, reason};
  }
  RasterImage& picture = fitted.Width() > 0 ? fitted : image;

  const auto width = static_cast<std::uint64_t>(picture.Width());
  const auto height = static_cast<std::uint64_t>(picture.Height());
  // A source whose metadata cannot all be carried still converts: the picture is what the user
  // wants, and the outcome tells what was left out.
  MetadataLoss metadataLoss = MetadataLoss::None;
  if (options.keepMetadata) {
    const bool turned = SwapsSides(facts.orientation);
    CameraData camera = ReadCameraData(sourcePath, turned ? picture.Height() : picture.Width(),
                                       turned ? picture.Width() : picture.Height());
    facts.exif = std::move(camera.exif);
    facts.xmp = std::move(camera.xmp);
    metadataLoss = camera.loss;
  }
  JpegCodec codec;
  JpegSettings chosen = settings;
  QualityChoice choice{.quality = settings.quality};
  if (options.maxBytes != 0) {
    // Tried from the picture as read; only the output's own write may take its rows.
    choice = HighestQualityWithin(
        options.maxBytes, settings.quality,
        [&](std::int32_t quality) {
          chosen.quality = quality;
          return codec.EncodedBytes(picture, chosen, facts);
        },
        [&] { return codec.LastFailure(); });
    chosen.quality = choice.quality;
  }
  if (choice.failure == Failure::OverBudget) {
    return {kWriteFailed,
            {.failure = Failure::OverBudget, .bytes = choice.smallest, .budget = options.maxBytes}};
  }
  if (choice.failure == Failure::None && codec.Write(destinationPath, std::move(picture), chosen,
                                                     facts, nullptr, replace, limit) == 1) {
    return {kSucceeded, {}, metadataLoss};
  }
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

}  // namespace

Failure DestinationRefusal(const char* destination, const platform::ReplaceRules& replace) {
  return FailureOf(platform::RefusalAt(destination, replace));
}

ConversionOutcome ConvertToJpegWithReason(const char* sourcePath, const char* destinationPath,
                                          const JpegSettings& settings) {
  return Convert(sourcePath, destinationPath, {.jpeg = settings}, {}, nullptr);
}

ConversionOutcome ConvertToJpegWithReason(const char* sourcePath, const char* destinationPath,
                                          const JpegSettings& settings,
                                          const platform::ReplaceRules& replace,
                                          SizeLimitedOutput* output) {
  return Convert(sourcePath, destinationPath, {.jpeg = settings}, replace, output);
}

ConversionOutcome ConvertToJpegWithReason(const char* sourcePath, const char* destinationPath,
                                          const ConversionOptions& options,
                                          const platform::ReplaceRules& replace,
                                          SizeLimitedOutput* output) {
  return Convert(sourcePath, destinationPath, options, replace, output);
}

void ReleaseReusableMemory() {
  platform::ReleaseSpareMemory();
  MappedStore::ReleaseSpare();
}

ConversionResult ConvertToJpeg(const char* sourcePath, const char* destinationPath,
                               std::int32_t grey, std::int32_t quality, std::int32_t optimizeCoding,
                               std::int32_t smoothing) {
  return ConvertToJpegWithReason(sourcePath, destinationPath,
                                 {.grey = grey == 1,
                                  .quality = quality,
                                  .optimizeCoding = optimizeCoding != 0,
                                  .smoothing = smoothing})
      .result;
}

}  // namespace dropshrink
