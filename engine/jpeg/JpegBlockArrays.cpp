/*
 * Takes over libjpeg's whole-picture coefficient arrays. Request records each array's shape and
 * returns that record as its handle. Realize lays out every array at once, and Access returns row
 * pointers while telling the backing store which rows are being worked. Install must come before
 * the library requests arrays, and ReuseReadRows must come after Install, which clears the read
 * rows. Blocks go into one reusable allocation, into a mapped store for large pictures, or into
 * source rows the encoder has already read.
 */
#include "engine/jpeg/JpegBlockArrays.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <jerror.h>

namespace dropshrink {
namespace {

// The library's SIMD code is given blocks at this alignment by its own allocator.
constexpr std::size_t kBlockAlignment = 64;

// Smallest multiple of `unit` at or above `value`: RoundUp(100, 64) is 128.
std::size_t RoundUp(std::size_t value, std::size_t unit) {
  return (value + unit - 1) / unit * unit;
}

// Valid only once Install has pointed the client data at a JpegClientData whose blockArrays is
// this object.
JpegBlockArrays& ArraysOf(j_common_ptr info) {
  return *static_cast<JpegClientData*>(info->client_data)->blockArrays;
}

}  // namespace

void JpegBlockArrays::Install(j_common_ptr info, JpegClientData& client) {
  client.blockArrays = this;
  info->client_data = &client;
  count_ = 0;
  readRows_ = {};
  // Kept so Realize can still run the library's own step after laying out these arrays.
  libraryRealize_ = info->mem->realize_virt_arrays;
  info->mem->request_virt_barray = Request;
  info->mem->realize_virt_arrays = Realize;
  info->mem->access_virt_barray = Access;
}

// Also forgets the read rows, so a later picture reuses rows only after its own ReuseReadRows.
void JpegBlockArrays::Release() {
  memory_.Release();
  bandedBlocks_.Free(true);
  count_ = 0;
  readRows_ = {};
}

void JpegBlockArrays::ReuseReadRows(const RasterImage& source) {
  readRows_ = {source.Pixels(), source.RowBytes(), static_cast<JDIMENSION>(source.Height()),
               &source.Store()};
}

jvirt_barray_ptr JpegBlockArrays::Request(j_common_ptr info, int pool, boolean preZero,
                                          JDIMENSION blocksPerRow, JDIMENSION rows,
                                          JDIMENSION maxAccess) {
  JpegBlockArrays& self = ArraysOf(info);
  // Only image-lifetime arrays are taken. A fixed table of MAX_COMPONENTS records stands in for
  // the library's list, so a further request fails as out of memory.
  if (pool != JPOOL_IMAGE) ERREXIT1(info, JERR_BAD_POOL_ID, pool);
  if (self.count_ == MAX_COMPONENTS) ERREXIT(info, JERR_OUT_OF_MEMORY);
  Array& array = self.arrays_[static_cast<std::size_t>(self.count_++)];
  // maxAccess becomes rowsPerBand: the block rows the library asks for in one access.
  array = {blocksPerRow, rows, maxAccess, preZero != 0, nullptr};
  // The library only hands the pointer back to Access.
  return reinterpret_cast<jvirt_barray_ptr>(&array);
}

std::size_t JpegBlockArrays::RowCount() const {
  std::size_t rows = 0;
  for (int i = 0; i < count_; ++i) rows += arrays_[static_cast<std::size_t>(i)].rows;
  return rows;
}

std::size_t JpegBlockArrays::BlocksNeeded() const {
  std::size_t total = 0;
  for (int i = 0; i < count_; ++i) {
    const Array& array = arrays_[static_cast<std::size_t>(i)];
    // Tests the product against the room left before adding, so an overflow yields SIZE_MAX, which
    // Realize refuses.
    if (array.rows != 0 && array.blocksPerRow > (SIZE_MAX - total) / array.rows) return SIZE_MAX;
    total += std::size_t{array.blocksPerRow} * array.rows;
  }
  return total;
}

bool JpegBlockArrays::CanReuse(j_common_ptr info) const {
  if (readRows_.first == nullptr || info->is_decompressor) return false;
  for (int i = 0; i < count_; ++i) {
    const Array& array = arrays_[static_cast<std::size_t>(i)];
    // PlaceInReadRows splits rows into whole bands, so a zero or uneven band would divide by zero
    // or leave rows unplaced.
    if (array.rowsPerBand == 0 || array.rows % array.rowsPerBand != 0) return false;
  }
  return true;
}

std::size_t JpegBlockArrays::PlaceInReadRows(j_common_ptr info, JBLOCK* fresh) {
  // The encoder writes a band's blocks only once it has read every picture row of the band, one
  // array after another, band after band; rows read by then hold nothing it needs again.
  const auto bandHeight = std::size_t{static_cast<unsigned>(
                              reinterpret_cast<j_compress_ptr>(info)->max_v_samp_factor)} *
                          DCTSIZE;
  const auto start = reinterpret_cast<std::uintptr_t>(readRows_.first);
  // Blocks start at the first 64-byte boundary in the rows; each JBLOCK is 128 bytes, so every
  // later band stays aligned.
  std::size_t used = RoundUp(start, kBlockAlignment) - start;
  std::size_t freshBlocks = 0;
  for (std::size_t band = 0;; ++band) {
    const std::size_t rowsRead = std::min((band + 1) * bandHeight, std::size_t{readRows_.rows});
    const std::size_t bytesRead = rowsRead * readRows_.rowBytes;
    bool anyLeft = false;
    for (int i = 0; i < count_; ++i) {
      Array& array = arrays_[static_cast<std::size_t>(i)];
      if (band >= array.rows / array.rowsPerBand) continue;
      anyLeft = true;
      const std::size_t blocks = std::size_t{array.rowsPerBand} * array.blocksPerRow;
      const std::size_t bytes = blocks * sizeof(JBLOCK);
      // A band fits when all blocks placed so far, plus this band, lie within the bytes read by
      // this band's end; the form avoids unsigned underflow. With 3072-byte rows, 16-row bands and
      // 4:2:0 blocks 1024 wide, band 0 has 49152 bytes read, which a 32768-byte luma band and two
      // 8192-byte chroma bands fill exactly when the rows start aligned.
      const bool fits = bytes <= bytesRead && used <= bytesRead - bytes;
      // The counting pass (fresh null) and the placing pass make the same fit decisions, so the
      // count sizes `fresh` exactly.
      if (fresh != nullptr) {
        JBLOCK* place =
            fits ? reinterpret_cast<JBLOCK*>(readRows_.first + used) : fresh + freshBlocks;
        JBLOCKROW row = place;
        for (JDIMENSION k = 0; k < array.rowsPerBand; ++k, row += array.blocksPerRow) {
          array.rowStarts[band * array.rowsPerBand + k] = row;
        }
        if (array.preZero) std::memset(place, 0, bytes);
      }
      if (fits) {
        used += bytes;
      } else {
        freshBlocks += blocks;
      }
    }
    if (!anyLeft) return freshBlocks;
  }
}

void JpegBlockArrays::PlaceInBands(JBLOCK* blocks, bool zero) {
  for (JDIMENSION band = 0;; ++band) {
    bool anyLeft = false;
    for (int i = 0; i < count_; ++i) {
      Array& array = arrays_[static_cast<std::size_t>(i)];
      // Unlike the read-row path, tolerates zero or uneven bands; the last band is cut to the rows
      // left.
      const JDIMENSION rowsPerBand = std::max<JDIMENSION>(array.rowsPerBand, 1);
      if (band >= (array.rows + rowsPerBand - 1) / rowsPerBand) continue;
      const JDIMENSION first = band * rowsPerBand;
      anyLeft = true;
      const JDIMENSION rows = std::min(rowsPerBand, array.rows - first);
      if (zero && array.preZero) {
        std::memset(blocks, 0, std::size_t{rows} * array.blocksPerRow * sizeof(JBLOCK));
      }
      for (JDIMENSION k = 0; k < rows; ++k, blocks += array.blocksPerRow) {
        array.rowStarts[first + k] = blocks;
      }
    }
    if (!anyLeft) return;
  }
}

void JpegBlockArrays::Realize(j_common_ptr info) {
  JpegBlockArrays& self = ArraysOf(info);
  if (self.count_ > 0) {
    const bool reuse = self.CanReuse(info);
    const std::size_t blocks = reuse ? self.PlaceInReadRows(info, nullptr) : self.BlocksNeeded();
    // Also refuses the SIZE_MAX that BlocksNeeded returns on overflow.
    if (blocks > SIZE_MAX / sizeof(JBLOCK)) ERREXIT(info, JERR_OUT_OF_MEMORY);
    const std::size_t blockBytes = blocks * sizeof(JBLOCK);
    // A large picture's blocks go into a store, so they cost its window in memory rather than
    // their size; the few of a photo stay where huge pages back them.
    const bool banded = blockBytes > MappedStore::kBandedAboveBytes;
    // The row pointers of every array first, then the blocks that need memory of their own.
    const std::size_t rowCount = self.RowCount();
    // Rounded to 64 bytes, so blocks placed right after the pointers keep the alignment the
    // library's SIMD code expects.
    const std::size_t pointerBytes = RoundUp(rowCount * sizeof(JBLOCKROW), kBlockAlignment);
    const std::size_t heapBytes = banded ? 0 : blockBytes;
    if (heapBytes > SIZE_MAX - pointerBytes || !self.memory_.Reserve(pointerBytes + heapBytes)) {
      ERREXIT(info, JERR_OUT_OF_MEMORY);
    }
    // The store takes a 32-bit size, so a larger block set fails as out of memory.
    if (banded && (blockBytes > UINT32_MAX ||
                   !self.bandedBlocks_.Allocate(static_cast<std::uint32_t>(blockBytes), kTempPrefix,
                                                nullptr))) {
      ERREXIT(info, JERR_OUT_OF_MEMORY);
    }
    auto* rowStarts = static_cast<JBLOCKROW*>(self.memory_.Data());
    for (int i = 0; i < self.count_; ++i) {
      Array& array = self.arrays_[static_cast<std::size_t>(i)];
      array.rowStarts = rowStarts;
      rowStarts += array.rows;
    }
    auto* fresh = banded ? reinterpret_cast<JBLOCK*>(self.bandedBlocks_.Data())
                         : reinterpret_cast<JBLOCK*>(
                               static_cast<std::uint8_t*>(self.memory_.Data()) + pointerBytes);
    if (reuse) {
      self.PlaceInReadRows(info, fresh);
    } else {
      // A new store reads as zeros already; touching it all would cost its whole size.
      self.PlaceInBands(fresh, !banded);
    }
  }
  (*self.libraryRealize_)(info);
}

// A row lies in at most one of the two stores; rows in plain memory need no notice.
void JpegBlockArrays::Use(JBLOCKROW row, JDIMENSION blocks) const {
  const std::size_t bytes = std::size_t{blocks} * sizeof(JBLOCK);
  if (readRows_.store != nullptr && readRows_.store->Holds(row)) {
    readRows_.store->Use(row, bytes);
  } else if (bandedBlocks_.Holds(row)) {
    bandedBlocks_.Use(row, bytes);
  }
}

JBLOCKARRAY JpegBlockArrays::Access(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION firstRow,
                                    JDIMENSION rows, boolean) {
  const auto& array = *reinterpret_cast<const Array*>(handle);
  // Overflow-safe form of firstRow + rows <= array.rows; a null rowStarts means Realize has not
  // run.
  if (array.rowStarts == nullptr || firstRow > array.rows || rows > array.rows - firstRow) {
    ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
  }
  const JpegBlockArrays& self = ArraysOf(info);
  // Each row is announced to its store before the pointers are returned, so a store's window can
  // follow the library band by band. The writable flag is ignored.
  for (JDIMENSION k = 0; k < rows; ++k) self.Use(array.rowStarts[firstRow + k], array.blocksPerRow);
  return array.rowStarts + firstRow;
}

}  // namespace dropshrink
