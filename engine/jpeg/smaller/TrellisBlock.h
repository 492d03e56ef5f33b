#pragma once

#include <array>
#include <cstdint>

#include "engine/jpeg/smaller/HuffmanLengths.h"

namespace dropshrink {

// What the choice of a block's coefficients weighs: the bits of each AC symbol, and lambda, the
// squared quantisation steps of error one bit is worth. Without lambda, every value is rounded.
struct TrellisRate {
  TrellisRate() = default;
  // The symbols' bits as `ac` gives them, worked out once for all the blocks they price.
  TrellisRate(const CodeLengths& ac, float lambda);

  float lambda = 0;
  // runBits[size][run]: the bits of a run of `run` zeros (sixteen at a time in zero-run symbols)
  // and then a value of `size` magnitude bits.
  std::array<std::array<float, 63>, 16> runBits{};
  float endOfBlockBits = 0;
};

// Quantises one block (8x the orthonormal DCT, natural order) with `quant` (natural order) into
// `out` (natural order): the DC rounded as libjpeg rounds it; the AC values, and where the block
// ends, chosen together for the least squared error in quantisation steps plus lambda times the
// bits under `rate`, lambda raised in busy blocks, which hide error that flat ones show. Each AC
// value is either the rounded one or one step nearer zero, so no error exceeds one step.
void TrellisBlock(const std::int16_t* raw, const std::uint16_t* quant, const TrellisRate& rate,
                  JCOEF* out);

// Adds the AC symbols that sequential coding of `block` (natural order) uses to `counts`.
void CountAcSymbols(const JCOEF* block, SymbolCounts& counts);

}  // namespace dropshrink
