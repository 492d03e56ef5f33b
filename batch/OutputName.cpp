#include "batch/OutputName.h"

#include "platform/files/Files.h"
#include "platform/files/TrailingSeparator.h"

namespace dropshrink::batch {
namespace {

constexpr std::string_view kJpeg = ".jpg";

}  // namespace

std::string MakeOutputPath(std::string_view folder, std::string_view source,
                           std::string_view suffix) {
  // In UTF-8 no byte of a multi-byte character equals '/' or '.', so plain byte searches never
  // split a character.
  const std::size_t slash = source.rfind(platform::kPathSeparator);
  std::string_view base = slash == std::string_view::npos ? source : source.substr(slash + 1);
  if (const std::size_t dot = base.rfind('.'); dot != std::string_view::npos) {
    base = base.substr(0, dot);
  }

  std::string path = platform::WithTrailingSeparator(folder);
  path += base;
  path += suffix;
  path += kJpeg;
  return path;
}

bool IsShrunkCopy(std::string_view path, std::string_view suffix) {
  if (suffix.empty() || !path.ends_with(kJpeg)) return false;
  path.remove_suffix(kJpeg.size());
  return path.ends_with(suffix);
}

}  // namespace dropshrink::batch
