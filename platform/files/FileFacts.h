#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace platform {

// The size of the regular file at `path`, after following links; empty optional for anything
// else or nothing.
std::optional<std::uint64_t> RegularFileSize(const char* path);

// What makes a file the file it is, however its names are spelt: its device and inode.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path`, after following links; empty when nothing is there.
std::optional<FileIdentity> IdentityOf(const char* path);

// True when both names lead to one file that exists, however the names are spelt.
bool SameFile(const char* a, const char* b);

}  // namespace platform
