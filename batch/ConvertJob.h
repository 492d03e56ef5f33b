#pragma once

#include <string>

#include "batch/Job.h"
#include "batch/Settings.h"
#include "engine/ConversionResult.h"

namespace dropshrink::batch {

// Marks the job failed as the engine's outcome says.
void Fail(Job& job, ConversionOutcome outcome);
// Marks the job failed with `result` for a reason of the batch layer's own.
void Fail(Job& job, ConversionResult result, std::string note);

// Marks the job failed for a destination it may not write; skipped when it was asked to keep a
// file found there.
void Refuse(Job& job, Failure refusal);

// Converts one pending job and records what became of it; a job already decided is left alone.
// The output replaces only what the job's rules allow, judged again just before it takes its name.
// With `skipLarger` the output is written beside the destination first and replaces it only when
// it is no larger than the source, so a larger one leaves an older output as it was. With
// `keepDates` a written output takes the source's access and modification times. The settings'
// choices about existing outputs and their folder were made when the job was planned. The
// encoder may use `threads` threads, the runner's share of the processors for the job.
void Convert(Job& job, const Settings& settings, int threads);

// What a dry run can tell without writing anything, failing the job as the real run would: a folder
// the output needs that cannot be made or is not there, a source that is not there, is no regular
// file or is empty.
void Foresee(Job& job);

}  // namespace dropshrink::batch
