/*
 * Multiplies the page count by the page size that sysconf reports, giving 0 when either is unknown
 * or not positive.
 */
#include "platform/files/PhysicalMemory.h"

#include <unistd.h>

namespace platform {

std::uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageBytes = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageBytes <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageBytes);
}

}  // namespace platform
