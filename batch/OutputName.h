#pragma once

#include <string>
#include <string_view>

#include "engine/OutputFormat.h"

namespace dropshrink::batch {

// Put between a source's base name and the format's suffix unless another is asked for.
inline constexpr std::string_view kDefaultSuffix = "_压缩";

// folder (a separator is added when it has none at the end) + the source's file name without
// its last suffix + `suffix` + the format's suffix: a.b.png gives a.b_压缩.jpg (a.b_压缩.webp for
// WebP), and a file named only ".jpg" gives "_压缩.jpg". A name without any suffix is kept whole.
std::string MakeOutputPath(std::string_view folder, std::string_view source,
                           std::string_view suffix = kDefaultSuffix,
                           OutputFormat format = OutputFormat::Jpeg);

// True when the file's name ends in the suffix followed by the suffix of any output format, as
// every output made with that suffix does, whatever format was asked for this time: a walk leaves
// such files out, so that a folder dropped twice is not shrunk twice. With an empty suffix no name
// is taken for an output.
bool IsShrunkCopy(std::string_view path, std::string_view suffix);

}  // namespace dropshrink::batch
