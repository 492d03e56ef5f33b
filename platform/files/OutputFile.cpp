#include "platform/files/OutputFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/files/Files.h"
#include "platform/files/Leftovers.h"
#include "platform/files/PartialFiles.h"
#include "platform/files/TempFile.h"

namespace platform {
namespace {

constexpr char kPartialPrefix[] = ".dropshrink-";

// .dropshrink-<pid>-: a name that says which process made it, so a later run can tell whether it
// was left by a run that is gone.
std::string PartialStem() {
  return kPartialPrefix + std::to_string(getpid()) + "-";
}
constexpr char kOpenFiles[] = "/proc/self/fd/";

std::string FolderOf(const char* path) {
  const char* slash = std::strrchr(path, kPathSeparator);
  if (slash == nullptr) return ".";
  if (slash == path) return std::string(1, kPathSeparator);
  return std::string(path, slash);
}

// A file in `folder` with no name at all, so that even a killed process leaves nothing behind;
// kNoFile with errno set when the file system cannot make one or it could not be named later.
FileHandle CreateUnnamed(const std::string& folder) {
  if (access(kOpenFiles, X_OK) != 0) {
    errno = EOPNOTSUPP;
    return kNoFile;
  }
  const FileHandle file = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  // Held until it is closed, and so while it has a name: no later run takes it for a leftover.
  if (file != kNoFile) flock(file, LOCK_EX | LOCK_NB);
  return file;
}

// Whether the failure of CreateUnnamed says only that this kind of file is not available here.
bool UnnamedUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the unnamed file the first free partial name in `folder`, so it can be renamed over the
// destination; an empty name with errno set on failure.
std::string NameUnnamed(FileHandle file, const std::string& folder) {
  const std::string source = kOpenFiles + std::to_string(file);
  return TakeFirstFreeName(folder + kPathSeparator + PartialStem(), [&](const std::string& name) {
    return linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
}

// A second handle on an open file, which keeps its lock (flock) after the first is closed.
class HeldLock {
 public:
  explicit HeldLock(FileHandle file) : file_(dup(file)) {}
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() {
    if (file_ != kNoFile) close(file_);
  }

 private:
  FileHandle file_;
};

OutputResult RefusalOf(DestinationVerdict verdict) {
  switch (verdict) {
    case DestinationVerdict::ReplacesSource:
      return OutputResult::ReplacesSource;
    case DestinationVerdict::Exists:
      return OutputResult::Exists;
    case DestinationVerdict::ReadOnly:
      return OutputResult::ReadOnly;
    case DestinationVerdict::Free:
    case DestinationVerdict::Replaceable:
      break;
  }
  return OutputResult::Ok;
}

// The file replaced keeps who may read and write it. Giving it to its old owner is up to the
// system (only root may give a file away); its permission bits are set after, since a change of
// owner clears the set-user-ID bit.
OutputResult TakeOverAccess(std::FILE* stream, const DestinationCheck& replaced) {
  const int file = fileno(stream);
  if (fchown(file, replaced.owner, replaced.group) != 0) {
    [[maybe_unused]] const int ignored = fchown(file, static_cast<uid_t>(-1), replaced.group);
  }
  return fchmod(file, replaced.permissions) == 0 ? OutputResult::Ok : OutputResultOf(errno);
}

// rename() that fails with EEXIST instead of replacing; a file system without the flag gets a
// hard link and an unlink, which can fail the same way.
int RenameWithoutReplacing(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (link(from, to) != 0) return -1;
  unlink(from);
  return 0;
}

}  // namespace

OutputResult OutputResultOf(int error) {
  if (error == EFBIG) return OutputResult::SizeLimit;
  return error == ENOSPC || error == EDQUOT ? OutputResult::DiskFull : OutputResult::NotWritable;
}

OutputResult RefusalAt(const char* destination, const ReplaceRules& rules) {
  return RefusalOf(CheckDestination(destination, rules).verdict);
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (partial_.empty()) return;
  PartialFilesLock partials;
  unlink(partial_.c_str());
  partials.Forget(partial_);
}

OutputResult OutputFile::Open(const char* destination, const ReplaceRules& rules) {
  // A folder of that name would refuse the rename only after the whole picture was encoded.
  if (destination == nullptr || *destination == '\0' || IsFolder(destination)) {
    errno = destination == nullptr || *destination == '\0' ? ENOENT : EISDIR;
    return OutputResult::NotWritable;
  }
  rules_ = rules;
  if (const OutputResult refused = RefusalAt(destination, rules_); refused != OutputResult::Ok) {
    return refused;
  }
  folder_ = FolderOf(destination);
  destination_ = destination;
  // A killed run left its partial outputs here.
  RemoveLeftoversOnce(folder_, kPartialPrefix, LeftoverKind::PartialOutput);
  if (const FileHandle unnamed = CreateUnnamed(folder_); unnamed != kNoFile) {
    stream_ = fdopen(unnamed, "wb");
    if (stream_ != nullptr) return OutputResult::Ok;
    close(unnamed);
    return OutputResult::NotWritable;
  } else if (!UnnamedUnsupported(errno)) {
    return OutputResultOf(errno);
  }

  PartialFilesLock partials;
  TempFile partial = CreateTempFile(folder_, PartialStem(), TempFileAccess::AsNewFile);
  if (partial.result != TempFileResult::Created) {
    return partial.result == TempFileResult::NoSpace ? OutputResult::DiskFull
                                                     : OutputResult::NotWritable;
  }
  partial_ = std::move(partial.path);
  partials.Add(partial_);
  stream_ = fdopen(partial.file, "wb");
  if (stream_ == nullptr) {
    close(partial.file);
    return OutputResult::NotWritable;
  }
  return OutputResult::Ok;
}

OutputResult OutputFile::Written(std::uint64_t& bytes) {
  if (stream_ == nullptr) return OutputResult::NotWritable;
  if (std::fflush(stream_) != 0) return OutputResultOf(errno);
  const off_t end = ftello(stream_);
  if (end < 0) return OutputResultOf(errno);
  bytes = static_cast<std::uint64_t>(end);
  return OutputResult::Ok;
}

OutputResult OutputFile::Commit() {
  if (stream_ == nullptr) return OutputResult::NotWritable;
  if (std::fflush(stream_) != 0) return OutputResultOf(errno);
  // Looked at again: between Open and now the destination may have become another file.
  const DestinationCheck check = CheckDestination(destination_.c_str(), rules_);
  if (const OutputResult refused = RefusalOf(check.verdict); refused != OutputResult::Ok) {
    return refused;
  }
  const bool replacing = check.verdict == DestinationVerdict::Replaceable;
  if (replacing) {
    if (const OutputResult taken = TakeOverAccess(stream_, check); taken != OutputResult::Ok) {
      return taken;
    }
  }
  // Over an older file, the bytes reach the disk before the rename does, so a crash never leaves
  // an empty file where a good one was. A new name has nothing to lose and need not wait.
  if (replacing && fsync(fileno(stream_)) != 0) return OutputResultOf(errno);
  // Under the lock, so an interruption either removes the file or finds it committed.
  PartialFilesLock partials;
  if (partial_.empty()) {
    partial_ = NameUnnamed(fileno(stream_), folder_);
    if (partial_.empty()) return OutputResultOf(errno);
    partials.Add(partial_);
  }
  // The file's lock outlives the stream until the rename: a named file nobody holds may be taken
  // for a dead run's leftover by a run that cannot see this process (another pid namespace).
  const HeldLock lock(fileno(stream_));
  const int closed = std::fclose(stream_);
  stream_ = nullptr;
  if (closed != 0) return OutputResultOf(errno);
  const int renamed = rules_.replaceExisting
                          ? std::rename(partial_.c_str(), destination_.c_str())
                          : RenameWithoutReplacing(partial_.c_str(), destination_.c_str());
  if (renamed != 0) return errno == EEXIST ? OutputResult::Exists : OutputResultOf(errno);
  partials.Forget(partial_);
  partial_.clear();
  return OutputResult::Ok;
}

}  // namespace platform
