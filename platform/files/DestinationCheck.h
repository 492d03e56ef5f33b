#pragma once

#include <memory>
#include <optional>
#include <set>

#include "platform/files/FileFacts.h"

namespace platform {

// What an output may replace at its destination.
struct ReplaceRules {
  // The pictures of the whole run, none of which an output ever replaces; null for none.
  std::shared_ptr<const std::set<FileIdentity>> runSources;
  // The conversion's own source.
  std::optional<FileIdentity> source;
  // False: a file already at the destination is never replaced, whatever it is.
  bool replaceExisting = true;

  bool Protects(const FileIdentity& file) const {
    return file == source || (runSources != nullptr && runSources->contains(file));
  }
};

enum class DestinationVerdict {
  // Nothing there: the output takes a new name.
  Free,
  // An older file the output may replace.
  Replaceable,
  ReplacesSource,
  Exists,
  // The runner may not write the file: judged by its permission bits, even for root.
  ReadOnly,
};

struct DestinationCheck {
  DestinationVerdict verdict = DestinationVerdict::Free;
  // Of the file to be replaced, which its replacement takes over; no set-ID bits.
  unsigned permissions = 0;
  unsigned owner = 0;
  unsigned group = 0;
};

// What writing an output at `destination` would do now under `rules`.
DestinationCheck CheckDestination(const char* destination, const ReplaceRules& rules);

}  // namespace platform
