/*
 * Fills each line greedily, word by word, and starts a new line before a word that would pass the
 * width.
 */
#include "platform/files/WordWrap.h"

namespace platform {

std::string WrapWords(std::string_view text, std::string_view indent, std::size_t width) {
  std::string out;
  std::string line(indent);
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A line holding only the indent is never flushed, so an overlong word still gets a line. With
    // width 10 and a two-space indent, "ab cdefghijk" gives "  ab" and then "  cdefghijk".
    if (line.size() > indent.size() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line = indent;
    }
    if (line.size() > indent.size()) line += ' ';
    line += word;
  }
  return out + line + "\n";
}

}  // namespace platform
