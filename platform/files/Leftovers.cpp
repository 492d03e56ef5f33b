#include "platform/files/Leftovers.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <limits>
#include <mutex>
#include <set>

namespace platform {
namespace {

constexpr std::string_view kSuffix = ".tmp";

// Takes the decimal number at the start of `text` off into `number`; false when there is none.
bool TakeNumber(std::string_view& text, long long& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data() || number < 0) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

// Whether `name` is prefix<n>.tmp, or prefix<pid>-<n>.tmp with `pid` set, for `kind`.
bool NameOfKind(std::string_view name, std::string_view prefix, LeftoverKind kind, pid_t& pid) {
  if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) return false;
  name.remove_prefix(prefix.size());
  name.remove_suffix(kSuffix.size());
  long long number = 0;
  if (kind == LeftoverKind::PartialOutput) {
    if (!TakeNumber(name, number) || number == 0 || number > std::numeric_limits<pid_t>::max() ||
        !name.starts_with('-')) {
      return false;
    }
    pid = static_cast<pid_t>(number);
    name.remove_prefix(1);
  }
  return TakeNumber(name, number) && name.empty();
}

bool ProcessGone(pid_t pid) {
  return kill(pid, 0) == -1 && errno == ESRCH;
}

// Whether the file open as `file`, still named `name` in `folder`, is one of ours no process holds.
bool Abandoned(int folder, const char* name, int file, LeftoverKind kind) {
  struct stat opened;
  struct stat named;
  if (fstat(file, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != geteuid()) {
    return false;
  }
  if (kind == LeftoverKind::StoreName &&
      (opened.st_size != 0 || (opened.st_mode & 07777) != (S_IRUSR | S_IWUSR))) {
    return false;
  }
  if (flock(file, LOCK_EX | LOCK_NB) != 0) return false;
  // The name still leads to the file looked at.
  return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino;
}

void RemoveLeftovers(const std::string& folder, std::string_view prefix, LeftoverKind kind) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  const int folderFile = dirfd(listing);
  while (const dirent* entry = readdir(listing)) {
    pid_t pid = 0;
    if (!NameOfKind(entry->d_name, prefix, kind, pid)) continue;
    if (kind == LeftoverKind::PartialOutput && !ProcessGone(pid)) continue;
    // Opening never waits and never follows a link: a FIFO or a link put under our name is not
    // ours.
    const int file =
        openat(folderFile, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file == -1) continue;
    if (Abandoned(folderFile, entry->d_name, file, kind)) unlinkat(folderFile, entry->d_name, 0);
    close(file);
  }
  closedir(listing);
}

}  // namespace

void RemoveLeftoversOnce(const std::string& folder, std::string_view prefix, LeftoverKind kind) {
  static std::mutex mutex;
  static std::set<std::string> done;
  std::string key = folder;
  key.append(1, '\0').append(prefix);
  {
    const std::lock_guard lock(mutex);
    if (!done.insert(std::move(key)).second) return;
  }
  RemoveLeftovers(folder, prefix, kind);
}

}  // namespace platform
