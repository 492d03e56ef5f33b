// Run: fuzz/run.sh fuzz_heif_reader
#include "engine/readers/HeifReader.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = WriteFuzzInput(data, size);
  if (path == nullptr) return 0;
  dropshrink::RasterImage image;
  dropshrink::HeifReader reader;
  // Read runs only when Open returns 1; any other result leaves the input unread, and the image is
  // dropped at return.
  if (reader.Open(path, image, nullptr) == 1) reader.Read();
  return 0;
}
