#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "engine/MappedStore.h"
#include "engine/RasterImage.h"
#include "engine/jpeg/JpegClientData.h"
#include "platform/files/LargeMemory.h"

namespace dropshrink {

// Holds the whole-picture coefficient arrays that an encoder keeps to optimise its Huffman
// tables, and a decoder of a progressive file keeps for its scans, in memory that huge pages can
// back and that is reused from picture to picture, in place of the library's own allocation of
// fresh small pages; an encoder's arrays go into its source's rows once read, where allowed.
// Fresh pages are what such a conversion spends most of its system time on. It takes over the
// library's three calls for such arrays and leaves every other allocation to the library.
class JpegBlockArrays {
 public:
  // After the library object is created, before it starts. The arrays live until this object
  // does, or until the next picture's arrays are made; either must come after the library
  // object is destroyed. `client` becomes the object's client data.
  void Install(j_common_ptr info, JpegClientData& client);
  // Lets the arrays go, once the library object is destroyed, for the next picture to reuse.
  void Release();
  // For an encoder whose source rows are not needed once read: the rows of `source`, given to
  // the library top row first, one row a call. Blocks then go into rows the library has already
  // read wherever they fit, so the picture and its coefficients share most of their memory. Before
  // the library starts.
  void ReuseReadRows(const RasterImage& source);

 private:
  struct Array {
    JDIMENSION blocksPerRow = 0;
    JDIMENSION rows = 0;
    // The block rows of one picture row band (iMCU row), which the encoder fills in one access.
    JDIMENSION rowsPerBand = 0;
    bool preZero = false;
    JBLOCKARRAY rowStarts = nullptr;
  };
  struct ReadRows {
    std::uint8_t* first = nullptr;
    std::size_t rowBytes = 0;
    JDIMENSION rows = 0;
    const MappedStore* store = nullptr;
  };

  static jvirt_barray_ptr Request(j_common_ptr info, int pool, boolean preZero,
                                  JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION maxAccess);
  static void Realize(j_common_ptr info);
  static JBLOCKARRAY Access(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION firstRow,
                            JDIMENSION rows, boolean writable);
  // Blocks in every array; SIZE_MAX when that does not fit in memory.
  std::size_t BlocksNeeded() const;
  std::size_t RowCount() const;
  // Whether blocks can go into read rows: an encoder's arrays, band by band.
  bool CanReuse(j_common_ptr info) const;
  // Points every block row into the read rows where they are already read when the encoder first
  // writes the band, and into `fresh` otherwise. Returns the blocks taken from `fresh`; with
  // `fresh` null, only counts them.
  std::size_t PlaceInReadRows(j_common_ptr info, JBLOCK* fresh);
  // Points every block row into `blocks`, band after band and in each band array after array,
  // the order in which the library works them; zeros the arrays asked for when `zero`.
  void PlaceInBands(JBLOCK* blocks, bool zero);
  // Tells the store that holds a block row that it is worked next.
  void Use(JBLOCKROW row, JDIMENSION blocks) const;

  void (*libraryRealize_)(j_common_ptr) = nullptr;
  // One array per component at most.
  std::array<Array, MAX_COMPONENTS> arrays_{};
  int count_ = 0;
  ReadRows readRows_;
  // The row pointers, and the blocks when they are few.
  platform::LargeMemory memory_;
  // The blocks of a large picture, worked through the store's moving window as the library goes
  // through them band by band.
  MappedStore bandedBlocks_;
};

}  // namespace dropshrink
