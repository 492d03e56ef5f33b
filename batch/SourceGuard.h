#pragma once

#include <vector>

#include "batch/Job.h"

namespace dropshrink::batch {

// What becomes of a file already at an output's name.
enum class ExistingOutputs {
  Replace,
  // Never replaced: the job fails.
  Refuse,
  // Never replaced: the job is skipped, as the user asked.
  Keep,
};

// Gives every job the rules its output is written under: no picture of the run, listed or found by
// a walk, is ever replaced, whatever becomes of its own job (our own outputs a walk leaves out are
// no pictures of the run); unless `existing` is Replace, no existing file at all. A job whose
// destination already breaks them fails here, or with Keep and a file there is skipped.
void GuardSources(std::vector<Job>& jobs, ExistingOutputs existing);

}  // namespace dropshrink::batch
