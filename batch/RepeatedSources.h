#pragma once

#include <vector>

#include "batch/Job.h"

namespace dropshrink::batch {

// A pending job whose source and output are those of an earlier pending job, however either is
// spelt (a/x.jpg, ./a/x.jpg, a/../a/x.jpg), is skipped: converting one file into one output twice
// only does the work again. Needs the sources' identities the guard gives.
void SkipRepeatedSources(std::vector<Job>& jobs);

}  // namespace dropshrink::batch
