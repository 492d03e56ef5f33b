#pragma once

#include <string>
#include <string_view>

namespace platform {

// The temporary files a run creates, each with a name of its own kind, and what proves that one
// found later was left by a run of ours that is dead: a killed process (SIGKILL cannot be caught)
// leaves them behind.
enum class LeftoverKind {
  // prefix<pid>-<n>.tmp beside an output: the creating process is gone, and no process holds the
  // file's lock.
  PartialOutput,
  // prefix<n>.tmp in the temporary folder, whose name lives only between the creation of a store
  // and its removal a moment later: empty, readable and writable by its owner alone, and not
  // locked.
  StoreName,
};

// Removes from `folder` the files named `prefix`... of `kind` that an earlier run left, once per
// folder in a process: only regular files of the runner's own, proven left by a dead run; nothing
// else, and nothing that is not where its name says.
void RemoveLeftoversOnce(const std::string& folder, std::string_view prefix, LeftoverKind kind);

}  // namespace platform
