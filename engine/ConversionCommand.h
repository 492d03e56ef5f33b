#pragma once

#include <cstdint>

#include "engine/ConversionOptions.h"
#include "engine/Failure.h"
#include "engine/JpegSettings.h"
#include "engine/PictureFacts.h"
#include "engine/PixelSize.h"
#include "engine/RasterImage.h"
#include "engine/SizeLimitedOutput.h"
#include "engine/metadata/MetadataLoss.h"
#include "platform/files/DestinationCheck.h"

namespace dropshrink {

enum ConversionResult : std::int32_t {
  kSucceeded = 1,
  kSourceMissing = -1,
  kSourceUnreadable = -3,
  kWriteFailed = -4,
  kInvalidArgument = -7,
};

// "Succeeded", "SourceMissing", ...; "Unknown" for any other value.
const char* ConversionResultName(std::int32_t result);

// Reads one picture of any supported format and writes it as a baseline JFIF
// file, turned upright as the source's orientation says and with its colour
// profile. grey exactly 1 writes one component; quality 1 to 100; smoothing 0
// to 100. Every temporary file of the call is gone when it returns.
ConversionResult ConvertToJpeg(const char* sourcePath, const char* destinationPath,
                               std::int32_t grey, std::int32_t quality, std::int32_t optimizeCoding,
                               std::int32_t smoothing);

struct ConversionOutcome {
  ConversionResult result = kSucceeded;
  // Failure::None when the result is kSucceeded.
  FailureReason reason;
  // With keepMetadata, what of the source's metadata did not reach a written output.
  MetadataLoss metadataLoss = MetadataLoss::None;
};

// ConvertToJpeg with its settings named, also telling why it failed. No output ever replaces its
// own source.
ConversionOutcome ConvertToJpegWithReason(const char* sourcePath, const char* destinationPath,
                                          const JpegSettings& settings);
// The same, replacing only what `replace` allows: the destination is judged before the source is
// read and again just before the output takes its name, and a refusal is kWriteFailed with the
// source and the destination untouched. With `output`, the output is kept only when it is no
// larger than `output` allows: a larger one is dropped before it ever has a name and the
// destination stays as it was. kSucceeded either way; `output` says which, and how large the
// output was.
ConversionOutcome ConvertToJpegWithReason(const char* sourcePath, const char* destinationPath,
                                          const JpegSettings& settings,
                                          const platform::ReplaceRules& replace,
                                          SizeLimitedOutput* output = nullptr);
// The same with what the conversion does beyond the JPEG settings.
ConversionOutcome ConvertToJpegWithReason(const char* sourcePath, const char* destinationPath,
                                          const ConversionOptions& options,
                                          const platform::ReplaceRules& replace,
                                          SizeLimitedOutput* output = nullptr);

// Why an output may not be written at `destination` now under `replace`; Failure::None when it
// may. The refusals a conversion gives as kWriteFailed before it reads anything.
Failure DestinationRefusal(const char* destination, const platform::ReplaceRules& replace);

// Offers the file to every reader in turn; the first whose Open accepts it
// decodes it. kSucceeded, kSourceMissing or kSourceUnreadable.
ConversionResult ReadImageFile(const char* path, RasterImage& target);
ConversionOutcome ReadImageFileWithReason(const char* path, RasterImage& target);
// The same, also telling how the picture is to be shown.
ConversionOutcome ReadImageFileWithReason(const char* path, RasterImage& target,
                                          PictureFacts& facts);
// The same for a picture to be shrunk into `box`: a reader that can may decode it smaller, never
// smaller than it is to be written at, which it then gives in `facts`.
ConversionOutcome ReadImageFileWithReason(const char* path, RasterImage& target,
                                          PictureFacts& facts, PixelSize box);

// Conversions on one thread reuse their large buffers from picture to picture; this gives back
// what the calling thread keeps, for the end of a batch.
void ReleaseReusableMemory();

}  // namespace dropshrink
