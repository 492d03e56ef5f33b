#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

#include "engine/jpeg/smaller/BlockPlanes.h"

namespace dropshrink {

// The quantised coefficients of one picture, in memory of ours that outlives any one use of the
// compressor: libjpeg's own arrays go with each file it finishes, and every scan script tried
// writes the same coefficients. Handed to jpeg_write_coefficients as its arrays.
class OwnedBlockArrays {
 public:
  // Zeroed arrays shaped as `layout`'s planes, each rounded up to whole MCUs as libjpeg reads them.
  // False when they do not fit in memory.
  bool Allocate(const BlockPlanes& layout);
  // After the compressor is created: it then finds these arrays through its client data.
  void Install(jpeg_compress_struct& compressor);
  jvirt_barray_ptr* Handles() { return handles_.data(); }
  JBLOCKROW Row(std::int32_t component, std::uint32_t row) {
    return arrays_[static_cast<std::size_t>(component)].rows[row];
  }

 private:
  struct Array {
    JDIMENSION down = 0;
    JBLOCKROW* rows = nullptr;
  };

  static JBLOCKARRAY Access(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION first,
                            JDIMENSION count, boolean writable);

  std::unique_ptr<JBLOCK[]> blocks_;
  std::unique_ptr<JBLOCKROW[]> rowStarts_;
  std::array<Array, 3> arrays_{};
  std::array<jvirt_barray_ptr, 3> handles_{};
  JBLOCKARRAY(*libraryAccess_)
  (j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean) = nullptr;
};

}  // namespace dropshrink
