#pragma once

#include <cstdint>
#include <string>

#include "engine/Failure.h"
#include "engine/TextBuffer.h"
#include "platform/files/Files.h"

namespace dropshrink {

// A temporary file mapped into memory: where pixels and large scratch buffers
// live instead of the heap. The file is removed from its folder as soon as it is
// created and lives on only through the open handle, so a process that is
// killed leaves nothing behind. A thread keeps the last temporary file it let go,
// mapped, and hands it to its next store of no larger size in the same folder:
// in a batch, picture after picture then costs no fresh pages.
class MappedStore {
 public:
  MappedStore() = default;
  MappedStore(const MappedStore&) = delete;
  MappedStore& operator=(const MappedStore&) = delete;
  ~MappedStore() { Free(false); }

  // Creates and maps a file of `size` bytes, all zero. Without a path the file
  // is prefix + n + ".tmp" in the temporary folder, created exclusively; the
  // name is free again once the file is created.
  bool Allocate(std::uint32_t size, const char* prefix, const char* path);
  // Unmaps and closes, which frees the file's space, or keeps a temporary file
  // for the thread's next store. deleteFile is kept for the owners' calls; the
  // file has no name left to delete.
  bool Free(bool deleteFile);
  // Unmaps and closes the file the calling thread keeps for its next store.
  static void ReleaseSpare();
  // Why the last Allocate failed; None after a success.
  Failure LastFailure() const { return reason_.failure; }
  // The same with, when the temporary folder was the cause, the folder (or the path given), the
  // bytes asked for and the system's error number.
  const FailureReason& LastReason() const { return reason_; }

  std::uint8_t* Data() const { return view_; }
  std::uint32_t Size() const { return size_; }
  // The name the file was created under, no longer in the folder.
  const TextBuffer& FileName() const { return name_; }

  // Starts writing back `bytes` from `address`; 0 bytes means the whole view.
  void Flush(void* address, std::uint32_t bytes) const;

 private:
  // Creates the file and records its name; None when it was created.
  Failure CreateFile(const char* prefix, const char* path, const std::string& folder);
  // Takes the thread's kept file when it is in `folder`, was made with `prefix` and holds `size`.
  bool TakeSpare(const std::string& folder, const char* prefix, std::uint32_t size);
  // Reserves and maps `size` bytes of the created file; None when mapped.
  Failure MapSpace(std::uint32_t size);
  // Records why Allocate fails, with `error` for a failure of the temporary folder; for
  // `return Refuse(...)`.
  bool Refuse(Failure failure, int error);

  platform::FileHandle file_ = platform::kNoFile;
  std::uint8_t* view_ = nullptr;
  TextBuffer name_;
  std::uint32_t size_ = 0;
  // The bytes mapped, which a kept file may make more than size_.
  std::uint32_t mapped_ = 0;
  // Made in the temporary folder, so a later store may take it over; where and with what prefix.
  std::string folder_;
  std::string prefix_;
  FailureReason reason_;
};

}  // namespace dropshrink
