// Run: fuzz/run.sh fuzz_raw_reader
#include "engine/readers/RawReader.h"
#include "fuzz/FuzzInput.h"

// A few hundred bytes can declare a sensor of hundreds of megapixels that LibRaw then develops,
// as it should; such inputs only measure the demosaic.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 24;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = WriteFuzzInput(data, size);
  if (path == nullptr) return 0;
  dropshrink::RasterImage image;
  dropshrink::RawReader reader;
  // Inputs of odd length are developed at half size, as for a small fit.
  if (size % 2 == 1) reader.FitInto({64, 64});
  if (reader.Open(path, image, nullptr) == 1 &&
      static_cast<std::uint64_t>(reader.Width()) * static_cast<std::uint64_t>(reader.Height()) <=
          kMaxPixels) {
    reader.Read();
  }
  return 0;
}
