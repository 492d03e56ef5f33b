// Writes the test suite's Bayer DNG at any size: bench/raw.sh's 24-megapixel RAW.
// Usage: MakeDng OUTPUT WIDTH HEIGHT
#include <cstdlib>

#include "tests/support/DngFiles.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  dropshrink::testing::DngShape shape;
  shape.width = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  shape.height = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
  return dropshrink::testing::WriteBayerDng(shape, argv[1]).empty() ? 1 : 0;
}
