/*
 * Reads and writes whole files as raw bytes, without line-end translation.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dropshrink::testing {

// A file that cannot be opened yields an empty vector, the same as an empty file.
inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file; a failed open or write goes unreported.
inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace dropshrink::testing
