/*
 * Reads and sets a file's access and modification times to the nanosecond, through stat and
 * utimensat. The system's timespec is converted to and from the fixed-width FileTime.
 */
#include "platform/files/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {
namespace {

FileTime TimeOf(const timespec& time) {
  return {static_cast<std::int64_t>(time.tv_sec), static_cast<std::int64_t>(time.tv_nsec)};
}

timespec SpecOf(const FileTime& time) {
  timespec spec{};
  spec.tv_sec = static_cast<time_t>(time.seconds);
  spec.tv_nsec = static_cast<long>(time.nanoseconds);
  return spec;
}

}  // namespace

std::optional<FileTimes> TimesOf(const char* path) {
  struct stat info;
  if (path == nullptr || stat(path, &info) != 0) return std::nullopt;
  return FileTimes{TimeOf(info.st_atim), TimeOf(info.st_mtim)};
}

int SetTimes(const char* path, const FileTimes& times) {
  if (path == nullptr) return EINVAL;
  const timespec specs[2] = {SpecOf(times.access), SpecOf(times.modification)};
  // Flag 0 makes utimensat follow a link to its file, and a failure returns errno rather than -1.
  return utimensat(AT_FDCWD, path, specs, 0) == 0 ? 0 : errno;
}

}  // namespace platform
