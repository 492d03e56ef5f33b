#pragma once

namespace platform {

// Hands the heap's free pages back to the system. A finished batch leaves its freed blocks
// scattered through the heap, where they stay resident; without this the window's resident
// memory creeps up from batch to batch although what it holds does not grow.
void GiveBackFreeMemory();

}  // namespace platform
