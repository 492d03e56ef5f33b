#include "engine/jpeg/smaller/OwnedBlockArrays.h"

#include <new>

#include <jerror.h>

namespace dropshrink {
namespace {

std::uint32_t RoundUp(std::uint32_t value, std::int32_t unit) {
  const auto u = static_cast<std::uint32_t>(unit);
  return (value + u - 1) / u * u;
}

}  // namespace

bool OwnedBlockArrays::Allocate(const BlockPlanes& layout) {
  blocks_.reset();
  rowStarts_.reset();
  arrays_ = {};
  handles_ = {};
  // Planes of at most 2^13 + 1 blocks a side: the sums below stay far inside 64 bits.
  std::uint64_t blocks = 0;
  std::uint64_t rows = 0;
  for (std::int32_t c = 0; c < layout.Components(); ++c) {
    const PlaneGeometry& g = layout.Geometry(c);
    const std::uint64_t down = RoundUp(g.heightInBlocks, g.vSamp);
    blocks += static_cast<std::uint64_t>(RoundUp(g.widthInBlocks, g.hSamp)) * down;
    rows += down;
  }
  if (blocks > SIZE_MAX / sizeof(JBLOCK) || rows > SIZE_MAX / sizeof(JBLOCKROW)) return false;
  blocks_.reset(new (std::nothrow) JBLOCK[static_cast<std::size_t>(blocks)]());
  rowStarts_.reset(new (std::nothrow) JBLOCKROW[static_cast<std::size_t>(rows)]);
  if (!blocks_ || !rowStarts_) return false;
  JBLOCK* block = blocks_.get();
  JBLOCKROW* row = rowStarts_.get();
  for (std::int32_t c = 0; c < layout.Components(); ++c) {
    const PlaneGeometry& g = layout.Geometry(c);
    Array& array = arrays_[static_cast<std::size_t>(c)];
    const std::uint32_t across = RoundUp(g.widthInBlocks, g.hSamp);
    array.down = RoundUp(g.heightInBlocks, g.vSamp);
    array.rows = row;
    for (JDIMENSION r = 0; r < array.down; ++r) {
      *row++ = block;
      block += across;
    }
    // The library only hands the handle back to Access.
    handles_[static_cast<std::size_t>(c)] = reinterpret_cast<jvirt_barray_ptr>(&array);
  }
  return true;
}

void OwnedBlockArrays::Install(jpeg_compress_struct& compressor) {
  compressor.client_data = this;
  libraryAccess_ = compressor.mem->access_virt_barray;
  compressor.mem->access_virt_barray = Access;
}

JBLOCKARRAY OwnedBlockArrays::Access(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION first,
                                     JDIMENSION count, boolean writable) {
  auto& self = *static_cast<OwnedBlockArrays*>(info->client_data);
  for (Array& array : self.arrays_) {
    if (handle != reinterpret_cast<jvirt_barray_ptr>(&array)) continue;
    if (first > array.down || count > array.down - first) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    return array.rows + first;
  }
  return self.libraryAccess_(info, handle, first, count, writable);
}

}  // namespace dropshrink
