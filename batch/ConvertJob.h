#pragma once

#include <string>

#include "batch/Job.h"
#include "engine/ConversionCommand.h"
#include "engine/ConversionOptions.h"

namespace dropshrink::batch {

// Marks the job failed with `result`, saying why.
void Fail(Job& job, ConversionResult result, std::string reason);

// Marks the job failed for a destination it may not write; skipped when it was asked to keep a
// file found there.
void Refuse(Job& job, Failure refusal);

// Converts one pending job and records what became of it; a job already decided is left alone.
// The output replaces only what the job's rules allow, judged again just before it takes its name.
// With `skipLarger` the output is written beside the destination first and replaces it only when
// it is no larger than the source, so a larger one leaves an older output as it was. With
// `keepDates` a written output takes the source's access and modification times.
void Convert(Job& job, const ConversionOptions& options, bool skipLarger, bool keepDates = false);

// What a dry run can tell without writing anything, failing the job as the real run would: a folder
// the output needs that cannot be made or is not there, a source that is not there, is no regular
// file or is empty.
void Foresee(Job& job);

}  // namespace dropshrink::batch
