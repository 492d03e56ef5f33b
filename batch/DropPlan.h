#pragma once

#include "batch/Plan.h"

namespace dropshrink::batch {

// MakePlan for the items of one drop, in the drop's order: one job per picture to convert, and a
// skipped one, with its reason, for every item that will not be. A folder dropped alone gives the
// pictures directly in it, in name order, our own earlier outputs and its other files left out; a
// folder among several items is not walked.
Plan PlanDrop(const PlanRequest& request);

}  // namespace dropshrink::batch
