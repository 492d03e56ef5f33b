/*
 * Front-end entry points, each forwarding to ConvertPicture. The settings-only form passes default
 * replace rules and no output limit. ConvertToJpeg maps its integer arguments onto JpegSettings
 * and keeps only the result code. ReleaseReusableMemory frees the spare memory the calling thread
 * keeps between conversions.
 */
#include "engine/ConversionCommand.h"

#include "engine/MappedStore.h"
#include "platform/files/LargeMemory.h"

namespace dropshrink {

ConversionOutcome ConvertToJpegWithReason(const char* sourcePath, const char* destinationPath,
                                          const JpegSettings& settings) {
  // Default-constructed replace rules and a null limit, so no output is dropped for its size.
  return ConvertPicture(sourcePath, destinationPath, {.jpeg = settings}, {}, nullptr);
}

ConversionOutcome ConvertToJpegWithReason(const char* sourcePath, const char* destinationPath,
                                          const JpegSettings& settings,
                                          const platform::ReplaceRules& replace,
                                          SizeLimitedOutput* output) {
  return ConvertPicture(sourcePath, destinationPath, {.jpeg = settings}, replace, output);
}

ConversionOutcome ConvertToJpegWithReason(const char* sourcePath, const char* destinationPath,
                                          const ConversionOptions& options,
                                          const platform::ReplaceRules& replace,
                                          SizeLimitedOutput* output) {
  return ConvertPicture(sourcePath, destinationPath, options, replace, output);
}

void ReleaseReusableMemory() {
  platform::ReleaseSpareMemory();
  // Frees both pools: the platform's spare large allocations and the mapped store's spares.
  MappedStore::ReleaseSpare();
}

ConversionResult ConvertToJpeg(const char* sourcePath, const char* destinationPath,
                               std::int32_t grey, std::int32_t quality, std::int32_t optimizeCoding,
                               std::int32_t smoothing) {
  // grey is true only for exactly 1, so 2 writes colour, while optimizeCoding is true for any
  // non-zero value. Quality and smoothing pass unchecked here; ConvertPicture's IsValid turns
  // out-of-range values into kInvalidArgument.
  return ConvertToJpegWithReason(sourcePath, destinationPath,
                                 {.grey = grey == 1,
                                  .quality = quality,
                                  .optimizeCoding = optimizeCoding != 0,
                                  .smoothing = smoothing})
      .result;
}

}  // namespace dropshrink
