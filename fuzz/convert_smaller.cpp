// The whole conversion through the smaller encoder, with the source's metadata carried over:
// colour for inputs of even length, grey for odd, so both of its scan plans are reached from the
// same seeds. Run: fuzz/run.sh fuzz_convert_smaller
#include <unistd.h>

#include <string>

#include "engine/ConversionCommand.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = WriteFuzzInput(data, size);
  if (path == nullptr) return 0;
  static const std::string output = "/tmp/dropshrink-fuzz-" + std::to_string(getpid()) + ".jpg";
  dropshrink::ConversionOptions options;
  options.jpeg.grey = size % 2 == 1;
  options.keepMetadata = true;
  options.smaller = true;
  dropshrink::ConvertToJpegWithReason(path, output.c_str(), options, {});
  return 0;
}
