/*
 * Keeps one table of the four output formats with their key, title and suffix, and looks an entry
 * up by format or by key, each by a scan in table order.
 */
#include "engine/OutputFormat.h"

namespace dropshrink {
namespace {

constexpr OutputFormatName kNames[] = {
    {OutputFormat::Jpeg, "jpeg", "JPEG", ".jpg"},
    {OutputFormat::Webp, "webp", "WebP", ".webp"},
    {OutputFormat::Avif, "avif", "AVIF", ".avif"},
    {OutputFormat::Jxl, "jxl", "JPEG XL", ".jxl"},
};

}  // namespace

std::span<const OutputFormatName> OutputFormatNames() {
  return kNames;
}

const OutputFormatName& NamesOf(OutputFormat format) {
  for (const OutputFormatName& names : kNames) {
    if (names.format == format) return names;
  }
  // A format missing from the table gets the JPEG entry rather than a failure.
  return kNames[0];
}

const OutputFormatName* FindOutputFormat(std::string_view key) {
  for (const OutputFormatName& names : kNames) {
    if (names.key == key) return &names;
  }
  return nullptr;
}

}  // namespace dropshrink
