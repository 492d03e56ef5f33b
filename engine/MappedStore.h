#pragma once

#include <cstddef>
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

  // A store larger than this is worked through a window that moves with the bytes in use.
  static constexpr std::uint32_t kBandedAboveBytes = std::uint32_t{64} << 20;
  // The most bytes such a store's window spans before it moves on.
  static constexpr std::uint32_t kWindowBytes = std::uint32_t{32} << 20;

  // Says that bytes [offset, offset + bytes) of the view are read or written next. In a store
  // larger than kBandedAboveBytes, a window that would span more than kWindowBytes moves on:
  // what it held outside these bytes is written back and leaves memory. The file keeps it and a
  // later touch reads it back, so rows worked in order cost the window, not the picture.
  void Use(std::size_t offset, std::size_t bytes) const {
    // A window made wider than kWindowBytes by one large Use moves on at the next.
    if (size_ > kBandedAboveBytes && (offset < windowStart_ || offset + bytes > windowEnd_ ||
                                      windowEnd_ - windowStart_ > kWindowBytes)) {
      MoveWindow(offset, bytes);
    }
  }
  // The same for bytes given by their address, which must lie in the view.
  void Use(const void* address, std::size_t bytes) const {
    Use(static_cast<std::size_t>(static_cast<const std::uint8_t*>(address) - view_), bytes);
  }
  // Whether `address` lies in the view.
  bool Holds(const void* address) const {
    const auto* byte = static_cast<const std::uint8_t*>(address);
    return view_ != nullptr && byte >= view_ && byte - view_ < static_cast<std::ptrdiff_t>(size_);
  }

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
  void MoveWindow(std::size_t offset, std::size_t bytes) const;
  // Zeros the view through its window, for a kept file that still holds its last contents.
  void Zero() const;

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
  // The bytes touched since the window last moved; Use is a question of where rows go, not of
  // what the store holds, so a const store moves it too.
  mutable std::size_t windowStart_ = 0;
  mutable std::size_t windowEnd_ = 0;
};

}  // namespace dropshrink
