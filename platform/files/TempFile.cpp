#include "platform/files/TempFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/files/Leftovers.h"
#include "platform/files/PartialFiles.h"
#include "platform/files/TrailingSeparator.h"

namespace platform {

TempFile CreateTempFile(std::string_view folder, std::string_view prefix, TempFileAccess access) {
  std::string stem = WithTrailingSeparator(folder);
  stem += prefix;
  const mode_t mode = access == TempFileAccess::OwnerOnly ? 0600 : 0666;
  FileHandle file = kNoFile;
  std::string path = TakeFirstFreeName(stem, [&](const std::string& name) {
    file = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    return file != kNoFile;
  });
  if (!path.empty()) {
    // Held while the file is open: a later run removes a file of ours only when no process holds
    // it. Only such a run can hold it now, and it is about to remove the name anyway.
    flock(file, LOCK_EX | LOCK_NB);
    return {TempFileResult::Created, file, std::move(path)};
  }
  const bool full = errno == ENOSPC || errno == EDQUOT;
  return {full ? TempFileResult::NoSpace : TempFileResult::Failed, kNoFile, {}};
}

TempFile CreateNamelessTempFile(std::string_view folder, std::string_view prefix) {
  // A run killed between the creation and the removal left the name behind.
  RemoveLeftoversOnce(std::string(folder), prefix, LeftoverKind::StoreName);
  // Under the lock, so an interrupted program never ends between the creation and the removal.
  const PartialFilesLock partials;
  TempFile created = CreateTempFile(folder, prefix, TempFileAccess::OwnerOnly);
  if (created.result == TempFileResult::Created) unlink(created.path.c_str());
  return created;
}

}  // namespace platform
