/*
 * Counts an encoded stream's bytes through one 4096-byte buffer that is rewound whenever the
 * library fills it. Each full buffer adds its whole size, and Finish adds the part written since
 * the last rewind.
 */
#include "engine/jpeg/JpegByteCount.h"

namespace dropshrink {

void JpegByteCount::Install(jpeg_compress_struct& compressor) {
  destination_.manager.init_destination = Start;
  destination_.manager.empty_output_buffer = TakeFullBuffer;
  destination_.manager.term_destination = Finish;
  bytes_ = 0;
  Rewind();
  compressor.dest = &destination_.manager;
}

JpegByteCount& JpegByteCount::OwnerOf(j_compress_ptr info) {
  // The manager is the first member of its Destination.
  return *reinterpret_cast<Destination*>(info->dest)->owner;
}

void JpegByteCount::Rewind() {
  destination_.manager.next_output_byte = buffer_.data();
  destination_.manager.free_in_buffer = buffer_.size();
}

void JpegByteCount::Start(j_compress_ptr info) {
  JpegByteCount& self = OwnerOf(info);
  self.bytes_ = 0;
  self.Rewind();
}

// The library calls this only with the whole buffer full.
boolean JpegByteCount::TakeFullBuffer(j_compress_ptr info) {
  JpegByteCount& self = OwnerOf(info);
  self.bytes_ += self.buffer_.size();
  self.Rewind();
  return TRUE;
}

void JpegByteCount::Finish(j_compress_ptr info) {
  JpegByteCount& self = OwnerOf(info);
  // A 10000-byte stream adds 4096 twice, then 4096 minus the 2288 bytes left free, which is 1808.
  self.bytes_ += self.buffer_.size() - self.destination_.manager.free_in_buffer;
  self.Rewind();
}

}  // namespace dropshrink
