// The whole conversion into WebP, AVIF and JPEG XL, the source's metadata carried over: the
// input's length picks the format and whether it is grey, so every writer meets every seed's
// turns, alpha and profiles. Pictures are fitted to 256 pixels a side, which keeps an AVIF or
// JPEG XL encode within the time limit. Run: fuzz/run.sh fuzz_convert_formats
#include <unistd.h>

#include <string>

#include "engine/ConversionPipeline.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = WriteFuzzInput(data, size);
  if (path == nullptr) return 0;
  constexpr dropshrink::OutputFormat kFormats[] = {dropshrink::OutputFormat::Webp,
                                                   dropshrink::OutputFormat::Avif,
                                                   dropshrink::OutputFormat::Jxl};
  static const std::string output = "/tmp/dropshrink-fuzz-" + std::to_string(getpid()) + ".out";
  dropshrink::ConversionOptions options;
  options.format = kFormats[size % 3];
  options.jpeg.grey = size / 3 % 2 == 1;
  options.keepMetadata = true;
  options.fitWidth = options.fitHeight = 256;
  dropshrink::ConvertPicture(path, output.c_str(), options, {}, nullptr);
  return 0;
}
