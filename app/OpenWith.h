#pragma once

#include <optional>
#include <string>
#include <vector>

// A file manager's "Open With": paths given to `dropshrink`, by this process or handed over by a
// later one.
namespace app {

// Each path made absolute from the working directory and normal, as a drop would name it.
std::vector<std::string> AbsolutePaths(const std::vector<std::string>& paths);
// The got-file text a drop of the items would give.
std::string DroppedText(const std::vector<std::string>& items);

// Paths a later `dropshrink` handed over: taken at once, and dropped once the event loop is free
// and no drop is under way. No paths bring the window up. Nullopt when taken, else why not.
std::optional<std::string> TakeHandedOverPaths(const std::vector<std::string>& paths);

}  // namespace app
