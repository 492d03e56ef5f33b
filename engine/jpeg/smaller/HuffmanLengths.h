#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace dropshrink {

// Bits of each of the 256 Huffman symbols' codes; 0 where a symbol has no code.
using CodeLengths = std::array<std::uint8_t, 256>;
// How often each symbol is coded.
using SymbolCounts = std::array<std::uint32_t, 256>;

// The lengths a libjpeg table gives its symbols.
CodeLengths LengthsOf(const JHUFF_TBL& table);

// The lengths of an optimal code for `counts` within JPEG's rules: at most 16 bits, and no code
// of all ones. A symbol never counted is given one bit more than the longest code, so that a later
// pass can still weigh it.
CodeLengths OptimalLengths(const SymbolCounts& counts);

}  // namespace dropshrink
