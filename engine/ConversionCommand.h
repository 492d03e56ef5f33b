#pragma once

#include <cstdint>

#include "engine/ConversionOptions.h"
#include "engine/ConversionPipeline.h"
#include "engine/ConversionResult.h"
#include "engine/Failure.h"
#include "engine/JpegSettings.h"
#include "engine/PictureFacts.h"
#include "engine/PixelSize.h"
#include "engine/RasterImage.h"
#include "engine/ReaderChain.h"
#include "engine/SizeLimitedOutput.h"
#include "engine/metadata/MetadataLoss.h"
#include "platform/files/DestinationCheck.h"

namespace dropshrink {

// What the front ends call: the conversion with the arguments they pass; with the headers above,
// the results, the reader chain and the destination check.

// Reads one picture of any supported format and writes it as a baseline JFIF
// file, turned upright as the source's orientation says and with its colour
// profile. grey exactly 1 writes one component; quality 1 to 100; smoothing 0
// to 100. Every temporary file of the call is gone when it returns.
ConversionResult ConvertToJpeg(const char* sourcePath, const char* destinationPath,
                               std::int32_t grey, std::int32_t quality, std::int32_t optimizeCoding,
                               std::int32_t smoothing);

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

// Conversions on one thread reuse their large buffers from picture to picture; this gives back
// what the calling thread keeps, for the end of a batch.
void ReleaseReusableMemory();

}  // namespace dropshrink
