#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

#include "engine/jpeg/JpegClientData.h"
#include "engine/jpeg/smaller/BlockPlanes.h"

namespace dropshrink {

// The quantised coefficients of one picture, served to jpeg_write_coefficients as its arrays from
// memory of ours that outlives any one use of the compressor: libjpeg's own arrays go with each
// file it finishes, and every scan script tried writes the same coefficients.
class OwnedBlockArrays {
 public:
  // Rows over `planes`, which must outlive this object. False when they do not fit in memory.
  bool Allocate(BlockPlanes& planes);
  // After the compressor is created: it then finds these arrays through `client`, which becomes
  // its client data.
  void Install(jpeg_compress_struct& compressor, JpegClientData& client);
  jvirt_barray_ptr* Handles() { return handles_.data(); }

 private:
  struct Array {
    JDIMENSION down = 0;
    JBLOCKROW* rows = nullptr;
  };

  static JBLOCKARRAY Access(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION first,
                            JDIMENSION count, boolean writable);

  std::unique_ptr<JBLOCKROW[]> rowStarts_;
  std::array<Array, 3> arrays_{};
  std::array<jvirt_barray_ptr, 3> handles_{};
  JBLOCKARRAY(*libraryAccess_)
  (j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean) = nullptr;
};

}  // namespace dropshrink
