#include "engine/jpeg/smaller/QuantTables.h"

#include <algorithm>
#include <cmath>

namespace dropshrink {
namespace {

// Measured best at equal Butteraugli and SSIMULACRA on photographs: how far each luminance step
// moves toward the mean on a log scale (0 keeps it, 1 makes the table flat), and the chroma
// steps' scale.
constexpr double kFlatten = 0.6;
constexpr double kChromaScale = 0.85;

}  // namespace

void ShapeTables(jpeg_compress_struct& compressor) {
  for (int t = 0; t < 2; ++t) {
    JQUANT_TBL* table = compressor.quant_tbl_ptrs[t];
    if (table == nullptr) continue;
    double logSum = 0;
    for (int n = 0; n < 64; ++n) logSum += std::log(static_cast<double>(table->quantval[n]));
    const double mean = std::exp(logSum / 64);
    for (int n = 0; n < 64; ++n) {
      const double step = table->quantval[n];
      const bool keep = n == 0;
      const double shaped = keep     ? step
                            : t == 0 ? std::pow(step, 1.0 - kFlatten) * std::pow(mean, kFlatten)
                                     : step * kChromaScale;
      table->quantval[n] = static_cast<UINT16>(std::clamp(std::lround(shaped), 1L, 255L));
    }
  }
}

}  // namespace dropshrink
