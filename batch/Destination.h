#pragma once

#include <compare>
#include <optional>
#include <string>

#include "platform/files/FileFacts.h"

namespace dropshrink::batch {

// One output file however its name is spelt (a/x.jpg, ./a/x.jpg, a/../a/x.jpg): the identity of
// its folder and its name there. A folder that is not there yet is known by its name.
struct Destination {
  std::optional<platform::FileIdentity> folder;
  // Only while the folder has no identity; in lexically normal form.
  std::string folderName;
  std::string name;

  friend auto operator<=>(const Destination&, const Destination&) = default;
};

// Looks at the file system as it is now.
Destination DestinationOf(const std::string& path);

}  // namespace dropshrink::batch
