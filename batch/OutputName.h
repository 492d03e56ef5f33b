#pragma once

#include <string>
#include <string_view>

namespace dropshrink::batch {

// Put between a source's base name and ".jpg" unless another suffix is asked for.
inline constexpr std::string_view kDefaultSuffix = "_压缩";

// folder (a separator is added when it has none at the end) + the source's file name without
// its last suffix + `suffix` + ".jpg": a.b.png gives a.b_压缩.jpg, and a file named only ".jpg"
// gives "_压缩.jpg". A name without any suffix is kept whole.
std::string MakeOutputPath(std::string_view folder, std::string_view source,
                           std::string_view suffix = kDefaultSuffix);

// True when the file's name ends in the suffix followed by ".jpg", as every output made with that
// suffix does: a walk leaves such files out, so that a folder dropped twice is not shrunk twice.
// With an empty suffix no name is taken for an output.
bool IsShrunkCopy(std::string_view path, std::string_view suffix);

}  // namespace dropshrink::batch
