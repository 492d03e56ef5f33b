#pragma once

#include <span>
#include <string_view>

namespace dropshrink {

// The file format a picture is written in.
enum class OutputFormat { Jpeg, Webp, Avif, Jxl };

// How users and file names know an output format.
struct OutputFormatName {
  OutputFormat format;
  // As --format and the settings file take it: "jpeg", "webp".
  std::string_view key;
  // As the help, the window and the report lines name it: "JPEG", "JPEG XL".
  std::string_view title;
  // The output's file suffix, lower case, with the dot.
  std::string_view suffix;
};

// Every output format, JPEG first.
std::span<const OutputFormatName> OutputFormatNames();

// The names of `format`.
const OutputFormatName& NamesOf(OutputFormat format);

// The format --format or the settings file name by `key`, or null.
const OutputFormatName* FindOutputFormat(std::string_view key);

}  // namespace dropshrink
