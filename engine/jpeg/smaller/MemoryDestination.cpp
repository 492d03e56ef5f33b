/*
 * Keeps libjpeg's compressed stream in one malloc'd buffer: Install points the compressor at a
 * manager whose callbacks find this object through the owner pointer stored beside the library
 * struct. Start reuses any buffer already held, Grow doubles it with realloc when full, and Finish
 * records how many bytes were written.
 */
#include "engine/jpeg/smaller/MemoryDestination.h"

#include <cstdlib>
#include <utility>

#include <jerror.h>

namespace dropshrink {
namespace {

constexpr std::size_t kFirstCapacity = 64 * 1024;

}  // namespace

MemoryDestination::~MemoryDestination() {
  std::free(data_);
}

void MemoryDestination::Install(jpeg_compress_struct& compressor) {
  manager_.library.init_destination = Start;
  manager_.library.empty_output_buffer = Grow;
  manager_.library.term_destination = Finish;
  compressor.dest = &manager_.library;
}

void MemoryDestination::Swap(MemoryDestination& other) {
  std::swap(data_, other.data_);
  std::swap(capacity_, other.capacity_);
  std::swap(size_, other.size_);
}

MemoryDestination& MemoryDestination::OwnerOf(j_compress_ptr info) {
  // Works because library is Manager's first member, so the dest pointer Install set is also the
  // Manager's address.
  return *reinterpret_cast<Manager*>(info->dest)->owner;
}

void MemoryDestination::Start(j_compress_ptr info) {
  MemoryDestination& self = OwnerOf(info);
  if (self.data_ == nullptr) {
    self.data_ = static_cast<std::uint8_t*>(std::malloc(kFirstCapacity));
    if (self.data_ == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    self.capacity_ = kFirstCapacity;
  }
  // A buffer kept from an earlier stream is overwritten from its start, keeping its capacity.
  self.size_ = 0;
  info->dest->next_output_byte = self.data_;
  info->dest->free_in_buffer = self.capacity_;
}

boolean MemoryDestination::Grow(j_compress_ptr info) {
  // The library calls this only with the whole buffer full.
  MemoryDestination& self = OwnerOf(info);
  if (self.capacity_ > SIZE_MAX / 2) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  const std::size_t larger = self.capacity_ * 2;
  auto* grown = static_cast<std::uint8_t*>(std::realloc(self.data_, larger));
  if (grown == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  self.data_ = grown;
  // All capacity_ old bytes are written, so output resumes right after them.
  info->dest->next_output_byte = grown + self.capacity_;
  info->dest->free_in_buffer = larger - self.capacity_;
  self.capacity_ = larger;
  return TRUE;
}

void MemoryDestination::Finish(j_compress_ptr info) {
  MemoryDestination& self = OwnerOf(info);
  self.size_ = self.capacity_ - info->dest->free_in_buffer;
}

}  // namespace dropshrink
