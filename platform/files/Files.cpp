#include "platform/files/Files.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/files/TrailingSeparator.h"

namespace platform {
namespace {

// The pages a range lies on: madvise and msync want a page-aligned start, so the range is widened
// down to its first page.
struct WholePages {
  void* start;
  std::size_t bytes;
};

WholePages WholePagesOf(void* address, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t aligned = start - start % page;
  return {reinterpret_cast<void*>(aligned), bytes + (start - aligned)};
}

bool IsFolderStat(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// A tmpfs keeps its files in memory, so a store there costs as much memory as its pixels.
bool InMemory(const char* folder) {
  struct statfs info;
  return statfs(folder, &info) == 0 && info.f_type == TMPFS_MAGIC;
}

}  // namespace

std::string TempFolder() {
  std::string dir;
  if (const char* env = std::getenv("TMPDIR"); env != nullptr && IsFolderStat(env)) {
    dir = env;
  } else if (IsFolderStat("/tmp")) {
    // /var/tmp lies on a disk by convention.
    dir = InMemory("/tmp") && IsFolderStat("/var/tmp") ? "/var/tmp" : "/tmp";
  } else {
    return {};
  }
  return WithTrailingSeparator(dir);
}

bool PathExists(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  // The literal name only: *, ? and [ are ordinary name characters here, and expanding them can
  // walk the whole file system. stat follows links, so a dangling link finds nothing.
  struct stat info;
  return stat(path, &info) == 0;
}

bool IsRegularFile(const char* path) {
  struct stat info;
  return path != nullptr && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

ReadOpenResult OpenRegularFile(const char* path, std::FILE*& file) {
  file = nullptr;
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  const FileHandle handle = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (handle == kNoFile) {
    return errno == ENOENT ? ReadOpenResult::Missing : ReadOpenResult::Unreadable;
  }
  struct stat info;
  if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(handle);
    return ReadOpenResult::NotRegularFile;
  }
  const int flags = fcntl(handle, F_GETFL);
  if (flags == -1 || fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) == -1 ||
      (file = fdopen(handle, "rb")) == nullptr) {
    close(handle);
    return ReadOpenResult::Unreadable;
  }
  return ReadOpenResult::Opened;
}

bool IsFolder(const char* path) {
  return path != nullptr && *path != '\0' && IsFolderStat(path);
}

std::optional<std::uint64_t> FreeSpace(const std::string& folder) {
  struct statvfs info;
  // A file system of no size (procfs, sysfs) tells nothing of the room a file would find.
  if (statvfs(folder.c_str(), &info) != 0 || info.f_blocks == 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

bool NameTooLong(const char* path) {
  struct stat info;
  return path != nullptr && stat(path, &info) != 0 && errno == ENAMETOOLONG;
}

std::string ErrorText(int error) {
  char buffer[256];
  // The GNU strerror_r, which may return a static text instead of filling the buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

bool RemoveFile(const char* path) {
  return unlink(path) == 0;
}

CreateResult CreateExclusive(const char* path, FileHandle& file) {
  file = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file != kNoFile) return CreateResult::Created;
  return errno == EEXIST ? CreateResult::NameTaken : CreateResult::Failed;
}

ReserveResult ReserveSpace(FileHandle file, std::uint64_t size) {
  if (size > static_cast<std::uint64_t>(INT64_MAX)) {
    errno = EFBIG;
    return ReserveResult::NoSpace;
  }
  // posix_fallocate returns the error instead of setting errno; it is set here for the caller.
  errno = posix_fallocate(file, 0, static_cast<off_t>(size));
  switch (errno) {
    case 0:
      return ReserveResult::Reserved;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ReserveResult::NoSpace;
    default:
      return ReserveResult::Failed;
  }
}

void* MapFile(FileHandle file, std::size_t size) {
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  return view == MAP_FAILED ? nullptr : view;
}

void UnmapFile(void* view, std::size_t size) {
  munmap(view, size);
}

void PrepareForWriting(void* address, std::size_t bytes) {
  const WholePages pages = WholePagesOf(address, bytes);
  madvise(pages.start, pages.bytes, MADV_POPULATE_WRITE);
}

void FlushView(void* address, std::size_t bytes) {
  const WholePages pages = WholePagesOf(address, bytes);
  msync(pages.start, pages.bytes, MS_ASYNC);
}

void DropFromMemory(void* address, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  if (end <= first) return;
  auto* pages = reinterpret_cast<void*>(first);
  msync(pages, end - first, MS_ASYNC);
  // On a shared mapping the dirty pages go to the file's cache first, so nothing is lost.
  madvise(pages, end - first, MADV_DONTNEED);
}

void CloseFile(FileHandle file) {
  close(file);
}

}  // namespace platform
