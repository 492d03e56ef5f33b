#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// One of a file's times, to the nanosecond.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};

struct FileTimes {
  FileTime access;
  FileTime modification;
};

// The access and modification times of the file at `path`, after following links; empty when it
// cannot be looked at.
std::optional<FileTimes> TimesOf(const char* path);

// Gives the file at `path`, after following links, these access and modification times. 0, or the
// system's error number.
int SetTimes(const char* path, const FileTimes& times);

}  // namespace platform
