/*
 * Hands free heap pages back to the system through glibc's malloc_trim.
 */
#include "platform/files/FreeMemory.h"

#include <malloc.h>

namespace platform {

void GiveBackFreeMemory() {
  malloc_trim(0);
}

}  // namespace platform
