/*
 * Looks at files through stat, which follows links, to get a regular file's size and the device
 * and inode pair that tells whether two names lead to one file.
 */
#include "platform/files/FileFacts.h"

#include <sys/stat.h>

namespace platform {

std::optional<std::uint64_t> RegularFileSize(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<FileIdentity> IdentityOf(const char* path) {
  struct stat info;
  if (path == nullptr || stat(path, &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

bool SameFile(const char* a, const char* b) {
  const std::optional<FileIdentity> first = IdentityOf(a);
  // Checking first matters because two missing files would give two empty optionals, which compare
  // equal.
  return first && first == IdentityOf(b);
}

}  // namespace platform
