#include "platform/files/DestinationCheck.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/files/OverlayViews.h"

namespace platform {
namespace {

// Read, write and execute for all, and the sticky bit; an output is no program, so the set-ID
// bits stay behind.
constexpr mode_t kCarriedBits = S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX;

bool RunnerInGroup(gid_t group) {
  if (getegid() == group) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  }
  return false;
}

// The write bit that applies to the runner, picked the way access() picks it for anyone but root,
// who passes every access() test: a file whose bits say "not writable" is one the user protected.
bool PermissionBitsAllowWriting(const struct stat& info) {
  if (info.st_uid == geteuid()) return (info.st_mode & S_IWUSR) != 0;
  if (RunnerInGroup(info.st_gid)) return (info.st_mode & S_IWGRP) != 0;
  return (info.st_mode & S_IWOTH) != 0;
}

bool RunnerMayWrite(const char* path, const struct stat& info) {
  // Access control lists and read-only mounts, which the bits alone do not show.
  if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EROFS || errno == EPERM)) {
    return false;
  }
  return geteuid() != 0 || PermissionBitsAllowWriting(info);
}

// Whether `destination` lies in a layer of a mounted overlay that shows it as a protected file.
bool ProtectedThroughOverlay(const char* destination, const ReplaceRules& rules) {
  if (!rules.source && rules.runSources == nullptr) return false;
  for (const std::string& view : OverlayViewsOf(destination)) {
    const std::optional<FileIdentity> seen = IdentityOf(view.c_str());
    if (seen && rules.Protects(*seen)) return true;
  }
  return false;
}

}  // namespace

DestinationCheck CheckDestination(const char* destination, const ReplaceRules& rules) {
  struct stat info;
  if (stat(destination, &info) != 0) {
    // A link that leads nowhere is still a name the output would take over.
    struct stat link;
    const bool named = lstat(destination, &link) == 0;
    return {named && !rules.replaceExisting ? DestinationVerdict::Exists
                                            : DestinationVerdict::Free};
  }
  const FileIdentity identity{static_cast<std::uint64_t>(info.st_dev),
                              static_cast<std::uint64_t>(info.st_ino)};
  if (rules.Protects(identity) || ProtectedThroughOverlay(destination, rules)) {
    return {DestinationVerdict::ReplacesSource};
  }
  if (!rules.replaceExisting) return {DestinationVerdict::Exists};
  if (!RunnerMayWrite(destination, info)) return {DestinationVerdict::ReadOnly};
  return {DestinationVerdict::Replaceable, static_cast<unsigned>(info.st_mode & kCarriedBits),
          static_cast<unsigned>(info.st_uid), static_cast<unsigned>(info.st_gid)};
}

}  // namespace platform
