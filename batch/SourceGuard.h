#pragma once

#include <vector>

#include "batch/Job.h"

namespace dropshrink::batch {

// Gives every job the rules its output is written under: no picture of the run, listed or found by
// a walk, is ever replaced, whatever becomes of its own job (our own outputs a walk leaves out are
// no pictures of the run); with `replaceExisting` false, no existing file at all. A job whose
// destination already breaks them fails here.
void GuardSources(std::vector<Job>& jobs, bool replaceExisting);

}  // namespace dropshrink::batch
