#pragma once

#include "engine/ConversionOptions.h"
#include "engine/ConversionResult.h"
#include "engine/Failure.h"
#include "engine/SizeLimitedOutput.h"
#include "platform/files/DestinationCheck.h"

namespace dropshrink {

// Reads the source, fits it to the options' box, writes it in the options' format and gives the
// output its name, replacing only what `rules` allow. The destination is judged before the source
// is read and again just before the output takes its name; with `limit`, an output larger than it
// allows is dropped before it has a name. No output ever replaces its own source.
ConversionOutcome ConvertPicture(const char* sourcePath, const char* destinationPath,
                                 const ConversionOptions& options,
                                 const platform::ReplaceRules& rules, SizeLimitedOutput* limit);

// Why an output may not be written at `destination` now under `replace`; Failure::None when it
// may. The refusals a conversion gives as kWriteFailed before it reads anything.
Failure DestinationRefusal(const char* destination, const platform::ReplaceRules& replace);

}  // namespace dropshrink
