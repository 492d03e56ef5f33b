#include "engine/jpeg/smaller/TrellisBlock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/jpeg/smaller/ZigZag.h"

namespace dropshrink {
namespace {

constexpr float kNever = std::numeric_limits<float>::infinity();
constexpr int kEndOfBlock = 0x00;
constexpr int kZeroRun = 0xF0;
// AC energy, in squared steps, of a block of ordinary detail at which masking leaves lambda as it
// is.
constexpr float kTypicalDetail = 8.0f;
// How much a block's detail raises its lambda, measured best at equal Butteraugli and SSIMULACRA:
// lambda is scaled by ((1 + detail) / (1 + kTypicalDetail)) to this power, within 1/4 to 4, detail
// being the block's AC energy in squared steps.
constexpr float kMasking = 0.3f;

}  // namespace

TrellisRate::TrellisRate(const CodeLengths& ac, float lambda) : lambda(lambda) {
  const float zeroRunBits = static_cast<float>(ac[kZeroRun]);
  for (std::size_t size = 0; size < runBits.size(); ++size) {
    for (std::size_t run = 0; run < runBits[size].size(); ++run) {
      runBits[size][run] = static_cast<float>(run / 16) * zeroRunBits +
                           static_cast<float>(ac[((run % 16) << 4) | size]);
    }
  }
  endOfBlockBits = static_cast<float>(ac[kEndOfBlock]);
}

namespace {

// libjpeg's rounding: half a step away from zero.
JCOEF Rounded(int value, int step) {
  return static_cast<JCOEF>(value < 0 ? -((-value + step / 2) / step) : (value + step / 2) / step);
}

}  // namespace

void TrellisBlock(const std::int16_t* raw, const std::uint16_t* quant, const TrellisRate& rate,
                  JCOEF* out) {
  // Without a price on bits every value is simply the nearest.
  if (rate.lambda == 0) {
    for (int n = 0; n < 64; ++n) out[n] = Rounded(raw[n], 8 * quant[n]);
    return;
  }
  // Zig-zag position k: the value in quantisation steps, its sign, and the two choices.
  float steps[64];
  int choice[64][2];
  int choices[64];
  // Error of every coefficient from 1 to k left at zero.
  float zeroError[64];
  zeroError[0] = 0;
  for (int k = 1; k < 64; ++k) {
    const int n = kZigZag[static_cast<std::size_t>(k)];
    const float x = static_cast<float>(raw[n]) / (8.0f * static_cast<float>(quant[n]));
    const float magnitude = std::fabs(x);
    steps[k] = magnitude;
    zeroError[k] = zeroError[k - 1] + magnitude * magnitude;
    // Baseline coding holds AC magnitudes below 1024.
    const int rounded = std::min(static_cast<int>(magnitude + 0.5f), 1023);
    choices[k] = 0;
    if (rounded >= 1) choice[k][choices[k]++] = rounded;
    if (rounded >= 2) choice[k][choices[k]++] = rounded - 1;
  }
  float lambda = rate.lambda;
  if (lambda != 0) {
    const float scale = std::pow((1.0f + zeroError[63]) / (1.0f + kTypicalDetail), kMasking);
    lambda *= std::clamp(scale, 0.25f, 4.0f);
  }
  // best[k]: the least cost of positions 1..k with a non-zero value at k; from[k], value[k]: the
  // previous non-zero position and the value chosen at k.
  float best[64];
  int from[64];
  int value[64];
  best[0] = 0;
  // Positions that may hold the last non-zero value before the next one.
  int live[64];
  int liveCount = 1;
  live[0] = 0;
  for (int k = 1; k < 64; ++k) {
    best[k] = kNever;
    if (choices[k] == 0) continue;
    for (int c = 0; c < choices[k]; ++c) {
      const int v = choice[k][c];
      const int size = MagnitudeBits(v);
      const std::array<float, 63>& runBits = rate.runBits[static_cast<std::size_t>(size)];
      const float error = (steps[k] - static_cast<float>(v)) * (steps[k] - static_cast<float>(v));
      const float own = error + lambda * static_cast<float>(size);
      for (int i = 0; i < liveCount; ++i) {
        const int j = live[i];
        const float cost = best[j] + (zeroError[k - 1] - zeroError[j]) +
                           lambda * runBits[static_cast<std::size_t>(k - j - 1)] + own;
        if (cost < best[k]) {
          best[k] = cost;
          from[k] = j;
          value[k] = v;
        }
      }
    }
    // A value of two steps or more must stay within one of them: no later value may follow an
    // earlier one across it as a run of zeros, nor the block end before it.
    if (choice[k][0] >= 2) liveCount = 0;
    live[liveCount++] = k;
  }
  // Where the block ends: after the last non-zero value, with an end-of-block unless at 63.
  int last = 0;
  float total = kNever;
  const float endBits = rate.endOfBlockBits;
  for (int i = 0; i < liveCount; ++i) {
    const int k = live[i];
    const float cost = best[k] + (zeroError[63] - zeroError[k]) + (k < 63 ? lambda * endBits : 0);
    if (cost < total) {
      total = cost;
      last = k;
    }
  }
  for (int n = 1; n < 64; ++n) out[n] = 0;
  for (int k = last; k > 0; k = from[k]) {
    const int n = kZigZag[static_cast<std::size_t>(k)];
    out[n] = static_cast<JCOEF>(raw[n] < 0 ? -value[k] : value[k]);
  }
  out[0] = Rounded(raw[0], 8 * quant[0]);
}

void CountAcSymbols(const JCOEF* block, SymbolCounts& counts) {
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    const int v = block[kZigZag[static_cast<std::size_t>(k)]];
    if (v == 0) {
      ++run;
      continue;
    }
    for (; run > 15; run -= 16) ++counts[kZeroRun];
    ++counts[static_cast<std::size_t>((run << 4) | MagnitudeBits(v))];
    run = 0;
  }
  if (run > 0) ++counts[kEndOfBlock];
}

}  // namespace dropshrink
