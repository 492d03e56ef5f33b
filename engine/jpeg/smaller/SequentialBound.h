#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/jpeg/smaller/BlockPlanes.h"
#include "engine/jpeg/smaller/HuffmanLengths.h"

namespace dropshrink {

// The bytes of a JPEG stream before its first Huffman table or scan: its markers, quantisation
// tables and frame header, which a sequential file of the same picture and markers shares. 0 when
// the stream is not one libjpeg would have written.
std::size_t BytesBeforeTables(const std::uint8_t* data, std::size_t size);

// The fewest bytes libjpeg can take to write the quantised `planes` as one sequential scan with
// tables optimised for them, after `headerBytes` of markers and frame header: each table no
// shorter than its symbols, the coded data no shorter than an unconstrained optimal prefix code
// of its symbols needs. `acCounts` are the AC symbols of the picture's blocks, luminance's then
// chroma's, as CountAcSymbols counts them. A file known to be smaller needs no sequential trial.
std::uint64_t SequentialBytesAtLeast(const BlockPlanes& planes,
                                     const std::array<SymbolCounts, 2>& acCounts,
                                     std::uint64_t headerBytes);

}  // namespace dropshrink
