#include "batch/Destination.h"

#include <filesystem>

namespace dropshrink::batch {

Destination DestinationOf(const std::string& path) {
  const std::filesystem::path output(path);
  std::filesystem::path folder = output.parent_path();
  if (folder.empty()) folder = ".";
  Destination destination;
  destination.folder = platform::IdentityOf(folder.c_str());
  if (!destination.folder) destination.folderName = folder.lexically_normal().string();
  destination.name = output.filename().string();
  return destination;
}

}  // namespace dropshrink::batch
