/*
 * Tells which file names the engine's readers take, by matching name endings against each format's
 * suffixes in the reader table. It also spells those suffixes and format names out as lists for
 * messages. Both lists walk the table in its order, so their text follows the order in which
 * readers try formats.
 */
#include "batch/PictureFormats.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/ReaderChain.h"

namespace dropshrink::batch {
namespace {

// ASCII only: the suffixes are ASCII, and a byte of a multi-byte character never equals one.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Joined(const std::vector<std::string_view>& words, std::string_view between,
                   std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // `last` goes only before the final word and `between` before each other word but the first.
    // So a, b, c with ", " and " or " give "a, b or c", and a single word gets neither.
    if (i > 0) text += i + 1 == words.size() ? last : between;
    text += words[i];
  }
  return text;
}

}  // namespace

std::span<const PictureFormat> PictureFormats() {
  return ReaderFormats();
}

bool IsSupportedImage(std::string_view path) {
  return std::ranges::any_of(PictureFormats(), [path](const PictureFormat& format) {
    return std::ranges::any_of(format.suffixes, [path](std::string_view suffix) {
      // Only the path's bytes are lowered, so a match ignores letter case only for table suffixes
      // written in lower case.
      return path.size() >= suffix.size() &&
             std::ranges::equal(path.substr(path.size() - suffix.size()), suffix,
                                [](char a, char b) { return Lower(a) == b; });
    });
  });
}

std::string SuffixList(std::string_view between, std::string_view last) {
  std::vector<std::string_view> suffixes;
  for (const PictureFormat& format : PictureFormats()) {
    suffixes.insert(suffixes.end(), format.suffixes.begin(), format.suffixes.end());
  }
  return Joined(suffixes, between, last);
}

std::string FormatList(std::string_view between, std::string_view last) {
  std::vector<std::string_view> names;
  for (const PictureFormat& format : PictureFormats()) names.push_back(format.name);
  return Joined(names, between, last);
}

}  // namespace dropshrink::batch
