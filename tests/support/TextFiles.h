#pragma once

#include <fstream>
#include <sstream>
#include <string>

// Documents read as text, for tests that hold their words against the program's.
namespace dropshrink::testing {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs of blanks and line ends as one blank, so that a sentence wrapped over lines reads whole.
inline std::string OneLine(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '\n') {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

}  // namespace dropshrink::testing
