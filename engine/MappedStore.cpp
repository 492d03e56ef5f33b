#include "engine/MappedStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/FileFunctions.h"
#include "platform/files/TempFile.h"

namespace dropshrink {
namespace {

// The temporary file this thread let go last, still mapped, with its space reserved.
struct SpareFile {
  platform::FileHandle file = platform::kNoFile;
  std::uint8_t* view = nullptr;
  std::uint32_t mapped = 0;
  std::string folder;
  std::string prefix;
  std::string name;

  void Drop() {
    if (view != nullptr) platform::UnmapFile(view, mapped);
    if (file != platform::kNoFile) platform::CloseFile(file);
    file = platform::kNoFile;
    view = nullptr;
    mapped = 0;
    folder.clear();
    prefix.clear();
    name.clear();
  }
  ~SpareFile() { Drop(); }
};

thread_local SpareFile spare;

}  // namespace

void MappedStore::ReleaseSpare() {
  spare.Drop();
}

bool MappedStore::TakeSpare(const std::string& folder, const char* prefix, std::uint32_t size) {
  if (spare.view == nullptr || spare.mapped < size || spare.folder != folder ||
      spare.prefix != prefix || name_.Assign(spare.name.c_str()) != 1) {
    return false;
  }
  file_ = std::exchange(spare.file, platform::kNoFile);
  view_ = std::exchange(spare.view, nullptr);
  mapped_ = std::exchange(spare.mapped, 0);
  size_ = size;
  folder_ = std::move(spare.folder);
  prefix_ = std::move(spare.prefix);
  spare.Drop();
  // A store reads as zeros, as a new file does; the kept one still holds its last contents.
  Zero();
  return true;
}

void MappedStore::Zero() const {
  for (std::size_t at = 0; at < size_; at += kWindowBytes) {
    const std::size_t bytes = std::min<std::size_t>(kWindowBytes, size_ - at);
    Use(at, bytes);
    std::memset(view_ + at, 0, bytes);
  }
}

void MappedStore::MoveWindow(std::size_t offset, std::size_t bytes) const {
  const std::size_t end = offset + bytes;
  if (std::max(windowEnd_, end) - std::min(windowStart_, offset) <= kWindowBytes) {
    windowStart_ = std::min(windowStart_, offset);
    windowEnd_ = std::max(windowEnd_, end);
    return;
  }
  if (windowStart_ < offset) {
    platform::DropFromMemory(view_ + windowStart_, std::min(windowEnd_, offset) - windowStart_);
  }
  if (windowEnd_ > end) {
    const std::size_t from = std::max(windowStart_, end);
    platform::DropFromMemory(view_ + from, windowEnd_ - from);
  }
  windowStart_ = offset;
  windowEnd_ = end;
}

Failure MappedStore::CreateFile(const char* prefix, const char* path, const std::string& folder) {
  if (path != nullptr) {
    const bool created = DeleteFileIfExists(path) &&
                         platform::CreateExclusive(path, file_) == platform::CreateResult::Created;
    if (!created) return Failure::NoTempFolder;
    // The open file keeps its bytes; without a name nothing is left behind, even when killed.
    platform::RemoveFile(path);
    return name_.Assign(path) == 1 ? Failure::None : Failure::OutOfMemory;
  }
  if (folder.empty()) {
    errno = ENOENT;
    return Failure::NoTempFolder;
  }
  // The name is only needed to create the file exclusively.
  platform::TempFile created = platform::CreateNamelessTempFile(folder, prefix);
  switch (created.result) {
    case platform::TempFileResult::Created:
      file_ = created.file;
      return name_.Assign(created.path.c_str()) == 1 ? Failure::None : Failure::OutOfMemory;
    case platform::TempFileResult::NoSpace:
      return Failure::NoSpaceForStore;
    case platform::TempFileResult::Failed:
      break;
  }
  return Failure::NoTempFolder;
}

Failure MappedStore::MapSpace(std::uint32_t size) {
  switch (platform::ReserveSpace(file_, size)) {
    case platform::ReserveResult::Reserved:
      view_ = static_cast<std::uint8_t*>(platform::MapFile(file_, size));
      return view_ == nullptr ? Failure::OutOfMemory : Failure::None;
    case platform::ReserveResult::NoSpace:
      return Failure::NoSpaceForStore;
    case platform::ReserveResult::Failed:
      break;
  }
  return Failure::NoTempFolder;
}

bool MappedStore::Refuse(Failure failure, int error) {
  // The folder, the bytes and the system's word explain only a failure of the temporary folder.
  if (!IsTempFolderFailure(failure)) {
    reason_ = {.failure = failure};
    return false;
  }
  reason_.failure = failure;
  reason_.error = error;
  return false;
}

bool MappedStore::Allocate(std::uint32_t size, const char* prefix, const char* path) {
  Free(false);
  reason_ = {.failure = Failure::InvalidArgument};
  if (size == 0 || prefix == nullptr || *prefix == '\0') return false;
  const std::string folder = path == nullptr ? platform::TempFolder() : std::string();
  if (path == nullptr && !folder.empty() && TakeSpare(folder, prefix, size)) {
    reason_ = {};
    return true;
  }
  reason_ = {.place = path == nullptr ? folder : std::string(path), .bytes = size};
  // Refused before anything is written: a store the disk cannot hold would otherwise fill it
  // first, and on a file system in memory, the memory.
  if (const auto free = platform::FreeSpace(folder); path == nullptr && free && size > *free) {
    return Refuse(Failure::TempSpaceShort, ENOSPC);
  }
  if (const Failure failure = CreateFile(prefix, path, folder); failure != Failure::None) {
    const int error = errno;
    Free(false);
    return Refuse(failure, error);
  }
  if (const Failure failure = MapSpace(size); failure != Failure::None) {
    const int error = errno;
    Free(true);
    return Refuse(failure, error);
  }
  reason_ = {};
  size_ = size;
  mapped_ = size;
  if (path == nullptr) {
    folder_ = folder;
    prefix_ = prefix;
  }
  return true;
}

bool MappedStore::Free([[maybe_unused]] bool deleteFile) {
  // The file left the folder when it was created: closing it is what frees its space, and its
  // old name may belong to another store by now. The larger of a temporary file and the one
  // already kept stays for the thread's next store.
  if (view_ != nullptr && !folder_.empty() && (spare.view == nullptr || spare.mapped <= mapped_)) {
    spare.Drop();
    spare.name = name_.Text();
    spare.file = std::exchange(file_, platform::kNoFile);
    spare.view = std::exchange(view_, nullptr);
    spare.mapped = mapped_;
    spare.folder = std::move(folder_);
    spare.prefix = std::move(prefix_);
  }
  if (view_ != nullptr) platform::UnmapFile(view_, mapped_);
  if (file_ != platform::kNoFile) platform::CloseFile(file_);
  view_ = nullptr;
  file_ = platform::kNoFile;
  size_ = 0;
  mapped_ = 0;
  windowStart_ = 0;
  windowEnd_ = 0;
  folder_.clear();
  prefix_.clear();
  name_.Free();
  return true;
}

void MappedStore::Flush(void* address, std::uint32_t bytes) const {
  if (view_ == nullptr) return;
  if (bytes == 0) {
    platform::FlushView(view_, size_);
  } else {
    platform::FlushView(address, bytes);
  }
}

}  // namespace dropshrink
