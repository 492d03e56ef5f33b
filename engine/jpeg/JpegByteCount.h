#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace dropshrink {

// A libjpeg destination that counts the bytes of the stream and keeps none of them: what an
// output would take, found without memory or disk for it.
class JpegByteCount {
 public:
  JpegByteCount() = default;
  JpegByteCount(const JpegByteCount&) = delete;
  JpegByteCount& operator=(const JpegByteCount&) = delete;

  // Becomes the compressor's destination, from zero bytes; before jpeg_start_compress.
  void Install(jpeg_compress_struct& compressor);
  // Every byte so far, once jpeg_finish_compress has returned.
  std::uint64_t Bytes() const { return bytes_; }

 private:
  // The library's view of this object, which leads back to it.
  struct Destination {
    jpeg_destination_mgr manager;
    JpegByteCount* owner;
  };

  static void Start(j_compress_ptr info);
  static boolean TakeFullBuffer(j_compress_ptr info);
  static void Finish(j_compress_ptr info);
  static JpegByteCount& OwnerOf(j_compress_ptr info);
  void Rewind();

  Destination destination_{{}, this};
  std::array<JOCTET, 4096> buffer_{};
  std::uint64_t bytes_ = 0;
};

}  // namespace dropshrink
