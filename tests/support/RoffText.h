#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A manual page's man-macro source read as the text a reader sees, so that a test can hold its
// words against the program's own.
namespace dropshrink::testing {

// One line of text with the font escapes dropped and the character escapes written out.
inline std::string RoffPlain(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      out += line[i];
      continue;
    }
    const char what = line[++i];
    if (what == 'f' && i + 1 < line.size()) {
      ++i;  // \fB, \fI, \fR, \fP
    } else if (what == '(' && i + 2 < line.size()) {
      const std::string_view name = line.substr(i + 1, 2);
      out += name == "lq" ? "“" : name == "rq" ? "”" : "?";
      i += 2;
    } else if (what == '[' && line.substr(i + 1, 1) == "u") {
      const std::size_t end = line.find(']', i);
      const auto code = static_cast<std::uint32_t>(
          std::stoul(std::string(line.substr(i + 2, end - i - 2)), nullptr, 16));
      // Three bytes of UTF-8 are enough for the characters the pages use.
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
      i = end;
    } else if (what == 'e') {
      out += '\\';
    } else if (what != '&') {
      out += what;  // \- and the like
    }
  }
  return out;
}

// The words of a macro line, quoted ones whole.
inline std::vector<std::string> RoffArguments(std::string_view text) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
    } else if (text[i] == '"') {
      const std::size_t end = text.find('"', i + 1);
      words.emplace_back(text.substr(i + 1, end - i - 1));
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else {
      const std::size_t end = std::min(text.find(' ', i), text.size());
      words.emplace_back(text.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

// A text or font-macro line as read: .B and .I join their words with blanks, the alternating
// macros (.BR, .IR, .RI, ...) without. Other requests read as nothing.
inline std::string RoffLine(std::string_view line) {
  if (!line.starts_with('.')) return RoffPlain(line);
  const std::size_t space = line.find(' ');
  const std::string_view macro = line.substr(1, space == std::string_view::npos ? 0 : space - 1);
  if (macro.empty()) return {};
  const std::vector<std::string> words = RoffArguments(line.substr(space + 1));
  const bool alternating =
      macro.size() == 2 && std::string_view("BIR").find(macro[0]) != std::string_view::npos;
  if (!alternating && macro != "B" && macro != "I") return {};
  std::string out;
  for (const std::string& word : words) {
    if (!alternating && !out.empty()) out += ' ';
    out += RoffPlain(word);
  }
  return out;
}

// A manual's paragraph by paragraph: .TP begins one whose first line is its tag, .PP and .SH
// one without; the lines of each are read and joined by blanks.
struct RoffParagraph {
  // The section it is in: "OPTIONS".
  std::string section;
  // The tag of a .TP paragraph; empty for the others.
  std::string tag;
  std::string text;
};

inline std::vector<RoffParagraph> RoffParagraphs(const std::string& page) {
  std::vector<RoffParagraph> paragraphs;
  std::string section;
  bool tagNext = false;
  std::size_t start = 0;
  while (start < page.size()) {
    std::size_t end = page.find('\n', start);
    if (end == std::string::npos) end = page.size();
    const std::string_view line(page.data() + start, end - start);
    start = end + 1;
    if (line.starts_with(".SH ")) {
      section = RoffArguments(line.substr(4)).front();
      paragraphs.push_back({section, {}, {}});
    } else if (line == ".TP") {
      paragraphs.push_back({section, {}, {}});
      tagNext = true;
    } else if (line == ".PP") {
      paragraphs.push_back({section, {}, {}});
    } else if (!paragraphs.empty()) {
      const std::string text = RoffLine(line);
      if (tagNext) {
        paragraphs.back().tag = text;
        tagNext = false;
      } else if (!text.empty()) {
        std::string& body = paragraphs.back().text;
        if (!body.empty()) body += ' ';
        body += text;
      }
    }
  }
  return paragraphs;
}

}  // namespace dropshrink::testing
