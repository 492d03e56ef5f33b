#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace dropshrink {

// A libjpeg destination that keeps the stream in memory, growing as it goes; a failure to grow is
// the library's out-of-memory error.
class MemoryDestination {
 public:
  MemoryDestination() = default;
  MemoryDestination(const MemoryDestination&) = delete;
  MemoryDestination& operator=(const MemoryDestination&) = delete;
  ~MemoryDestination();

  // Becomes the compressor's destination, from zero bytes; before the library starts.
  void Install(jpeg_compress_struct& compressor);
  // The stream, once the library has finished it.
  const std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  // Trades streams with `other`; neither may be installed.
  void Swap(MemoryDestination& other);

 private:
  struct Manager {
    jpeg_destination_mgr library;
    MemoryDestination* owner;
  };

  static void Start(j_compress_ptr info);
  static boolean Grow(j_compress_ptr info);
  static void Finish(j_compress_ptr info);
  static MemoryDestination& OwnerOf(j_compress_ptr info);

  Manager manager_{{}, this};
  std::uint8_t* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace dropshrink
