/*
 * Copies the folder name and appends kPathSeparator unless the name is empty or already ends in
 * one.
 */
#include "platform/files/TrailingSeparator.h"

#include "platform/files/Files.h"

namespace platform {

std::string WithTrailingSeparator(std::string_view folder) {
  std::string named(folder);
  if (!named.empty() && named.back() != kPathSeparator) named += kPathSeparator;
  return named;
}

}  // namespace platform
