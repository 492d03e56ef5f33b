#include "platform/files/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace platform {

std::vector<std::string> ListFolderFiles(const std::string& folder) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    // "." and ".." are folders too; a broken link is kept, like any other file that is no folder.
    // Looked at from the open folder, so an entry whose whole path is too long is seen as well.
    struct stat info;
    if (fstatat(dirfd(dir.get()), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode)) continue;
    names.emplace_back(entry->d_name);
  }
  return names;
}

}  // namespace platform
