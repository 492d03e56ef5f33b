// Run: fuzz/run.sh fuzz_jxl_reader
#include "engine/readers/JxlReader.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = WriteFuzzInput(data, size);
  if (path == nullptr) return 0;
  dropshrink::RasterImage image;
  dropshrink::JxlReader reader;
  // Read runs only after Open returns 1; the image stays local, so nothing decoded outlives this
  // one input.
  if (reader.Open(path, image, nullptr) == 1) reader.Read();
  return 0;
}
