/*
 * Builds output paths from a source's file name, and recognizes the names such paths take so that
 * a walk can leave earlier outputs out. MakeOutputPath drops the folder and the last dot suffix
 * before adding the caller's suffix and the format's. IsShrunkCopy tries every format's suffix,
 * because the format used on an earlier run is not known.
 */
#include "batch/OutputName.h"

#include "platform/files/Files.h"
#include "platform/files/TrailingSeparator.h"

namespace dropshrink::batch {

std::string MakeOutputPath(std::string_view folder, std::string_view source,
                           std::string_view suffix, OutputFormat format) {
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
  path += NamesOf(format).suffix;
  return path;
}

bool IsShrunkCopy(std::string_view path, std::string_view suffix) {
  if (suffix.empty()) return false;
  for (const OutputFormatName& names : OutputFormatNames()) {
    // Both ends must match. With suffix _压缩, x_压缩.jpg passes, but x.jpg fails because what comes
    // before .jpg does not end in the suffix.
    if (path.ends_with(names.suffix) &&
        path.substr(0, path.size() - names.suffix.size()).ends_with(suffix)) {
      return true;
    }
  }
  return false;
}

}  // namespace dropshrink::batch
