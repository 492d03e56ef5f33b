/*
 * Reads and edits the settings text line by line. Lines splits the text into views that each know
 * where the next line starts, and GroupOf, KeyOf and IsComment classify a line after trimming
 * blanks. GroupValues walks those lines, tracking whether the latest [group] header matches, and
 * decodes each key=value line with ValueOf, which undoes the quoting that Written applies.
 * WithSetting copies every line byte for byte except the target key's lines in the group, and
 * remembers where a new key would go so it can insert the key there or append a new group.
 */
#include "platform/window/SettingsText.h"

#include <algorithm>
#include <map>

namespace platform {
namespace {

constexpr std::string_view kBlanks = " \t\r";

// Strips spaces, tabs and carriage returns from both ends, so a line with a CRLF break classifies
// like one with LF; an all-blank text gives an empty view.
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// One line of the text, without its line break.
struct Line {
  std::string_view text;
  // Where the next line starts.
  std::size_t end = 0;
};

// Empty text gives no lines, and a last line without a break still counts. For "a\nb" the lines
// are "a" with end 2 and "b" with end 3.
std::vector<Line> Lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t lineBreak = text.find('\n', at);
    const std::size_t end = lineBreak == std::string_view::npos ? text.size() : lineBreak + 1;
    lines.push_back(
        {text.substr(at, (lineBreak == std::string_view::npos ? end : lineBreak) - at), end});
    at = end;
  }
  return lines;
}

// The group a [group] line opens; none for any other line.
std::optional<std::string_view> GroupOf(std::string_view line) {
  line = Trim(line);
  // "[]" is the shortest header. "[ x ]" opens group "x" because the name is trimmed too.
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return Trim(line.substr(1, line.size() - 2));
}

bool IsComment(std::string_view line) {
  line = Trim(line);
  return line.empty() || line.front() == ';' || line.front() == '#';
}

// The key of a key=value line; none for any other line.
std::optional<std::string_view> KeyOf(std::string_view line) {
  // Comments and headers are ruled out first, so "# a=b" and "[a=b]" never give a key.
  if (IsComment(line) || GroupOf(line)) return std::nullopt;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, equals));
}

std::string ValueOf(std::string_view line) {
  // Callers reach this only for lines KeyOf accepted, so an '=' is always found.
  const std::string_view raw = Trim(line.substr(line.find('=') + 1));
  if (raw.empty() || raw.front() != '"') {
    // Unquoted, a ; starts a comment.
    return std::string(Trim(raw.substr(0, raw.find(';'))));
  }
  std::string value;
  // Reading stops at the first unescaped quote, or at the end when the closing quote is missing;
  // text after the closing quote is dropped. \n, \r and \t become those characters, any other
  // escaped character stands for itself, and a final lone backslash is kept.
  for (std::size_t at = 1; at < raw.size() && raw[at] != '"'; ++at) {
    if (raw[at] == '\\' && at + 1 < raw.size()) {
      ++at;
      value += raw[at] == 'n' ? '\n' : raw[at] == 'r' ? '\r' : raw[at] == 't' ? '\t' : raw[at];
    } else {
      value += raw[at];
    }
  }
  return value;
}

std::string Written(std::string_view value) {
  // A value is left bare only when ValueOf would read it back unchanged. "a;b", " a" and "" are
  // all quoted, so "a;b" is written as "a;b" inside double quotes.
  const bool plain = !value.empty() && Trim(value) == value && value.front() != '@' &&
                     std::none_of(value.begin(), value.end(), [](char c) {
                       return c == '"' || c == '\\' || c == ';' || c == '#' || c == ',' ||
                              static_cast<unsigned char>(c) < 0x20;
                     });
  if (plain) return std::string(value);
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"' || c == '\\') quoted += '\\';
    // Line breaks are escaped so that the value stays on one line; tabs are kept as they are
    // inside the quotes.
    quoted += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
  }
  return quoted + '"';
}

}  // namespace

SettingGroup GroupValues(std::string_view text, std::string_view group) {
  std::map<std::string, std::string, std::less<>> values;
  bool inGroup = false;
  for (const Line& line : Lines(text)) {
    if (const std::optional<std::string_view> opened = GroupOf(line.text)) {
      // Any header resets the state, so a group split over several headers is read as one.
      inGroup = *opened == group;
    } else if (const std::optional<std::string_view> key = KeyOf(line.text); inGroup && key) {
      values[std::string(*key)] = ValueOf(line.text);
    }
  }
  return {values.begin(), values.end()};
}

std::string WithSetting(std::string_view text, std::string_view group, std::string_view key,
                        const std::optional<std::string>& value) {
  // With no value the new line is empty and written starts true, so lines of the key are only
  // dropped and nothing is inserted.
  const std::string newLine = value ? std::string(key) + "=" + Written(*value) + "\n" : "";
  std::string result;
  bool inGroup = false;
  bool written = !value;
  // Where in `result` a new key of the group would go: after its last setting, or after its
  // [group] line when it has none.
  std::optional<std::size_t> insertAt;
  std::size_t start = 0;
  for (const Line& line : Lines(text)) {
    // whole keeps the line's own break, so untouched lines are copied exactly.
    const std::string_view whole = text.substr(start, line.end - start);
    start = line.end;
    if (const std::optional<std::string_view> opened = GroupOf(line.text)) {
      inGroup = *opened == group;
      result += whole;
      // A header on the last line without a break gets one, so a key inserted right after it
      // starts on its own line.
      if (!whole.ends_with('\n')) result += '\n';
      if (inGroup) insertAt = result.size();
      continue;
    }
    const std::optional<std::string_view> lineKey = KeyOf(line.text);
    if (inGroup && lineKey && *lineKey == key) {
      // The first line of the key takes the value; any later one would override it, so it goes.
      if (!written) result += newLine;
      written = true;
      insertAt = result.size();
      continue;
    }
    result += whole;
    if (inGroup && lineKey) {
      if (!whole.ends_with('\n')) result += '\n';
      insertAt = result.size();
    }
  }
  if (written) return result;
  if (insertAt) return result.insert(*insertAt, newLine);
  // For the text "a=1" with no break, group "G", key "k" and value "v", the result is
  // "a=1\n\n[G]\nk=v\n": first a break, then a blank line before the new group.
  if (!result.empty() && !result.ends_with('\n')) result += '\n';
  if (!result.empty()) result += '\n';
  return result + "[" + std::string(group) + "]\n" + newLine;
}

}  // namespace platform
