/*
 * Lets jpeg_write_coefficients read the BlockPlanes blocks in place: Allocate builds one table of
 * row pointers into the planes and, per component, a handle that is the address of its Array.
 * Install replaces the memory manager's access_virt_barray with Access, keeping the library's own
 * for handles that are not these.
 */
#include "engine/jpeg/smaller/OwnedBlockArrays.h"

#include <new>
#include <type_traits>

#include <jerror.h>

namespace dropshrink {

// Block rows are reinterpreted as JBLOCKROW, so JCOEF must be the int16_t the planes store.
static_assert(std::is_same_v<JCOEF, std::int16_t>, "the planes' blocks are libjpeg's");

bool OwnedBlockArrays::Allocate(BlockPlanes& planes) {
  rowStarts_.reset();
  arrays_ = {};
  handles_ = {};
  // Planes of at most 2^13 + 1 block rows each.
  std::size_t rows = 0;
  // Stored heights, since libjpeg reads whole MCUs; a 2 x 2 sampled luma plane 13 blocks high
  // needs 14 rows.
  for (std::int32_t c = 0; c < planes.Components(); ++c) rows += planes.Geometry(c).storedHeight;
  rowStarts_.reset(new (std::nothrow) JBLOCKROW[rows]);
  if (!rowStarts_) return false;
  JBLOCKROW* row = rowStarts_.get();
  for (std::int32_t c = 0; c < planes.Components(); ++c) {
    const PlaneGeometry& g = planes.Geometry(c);
    Array& array = arrays_[static_cast<std::size_t>(c)];
    array.down = g.storedHeight;
    array.rows = row;
    for (JDIMENSION r = 0; r < array.down; ++r) {
      *row++ = reinterpret_cast<JBLOCKROW>(planes.Block(c, r, 0));
    }
    // The library only hands the handle back to Access.
    handles_[static_cast<std::size_t>(c)] = reinterpret_cast<jvirt_barray_ptr>(&array);
  }
  return true;
}

void OwnedBlockArrays::Install(jpeg_compress_struct& compressor, JpegClientData& client) {
  client.ownedBlockArrays = this;
  compressor.client_data = &client;
  libraryAccess_ = compressor.mem->access_virt_barray;
  compressor.mem->access_virt_barray = Access;
}

JBLOCKARRAY OwnedBlockArrays::Access(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION first,
                                     JDIMENSION count, boolean writable) {
  auto& self = *static_cast<JpegClientData*>(info->client_data)->ownedBlockArrays;
  for (Array& array : self.arrays_) {
    if (handle != reinterpret_cast<jvirt_barray_ptr>(&array)) continue;
    // Written as count > down - first so first + count cannot wrap.
    if (first > array.down || count > array.down - first) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    return array.rows + first;
  }
  return self.libraryAccess_(info, handle, first, count, writable);
}

}  // namespace dropshrink
