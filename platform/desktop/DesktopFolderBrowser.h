#pragma once

#include <QFileDialog>
#include <memory>

#include "platform/window/FolderBrowser.h"

namespace platform {

// Qt's folder dialog, modal to the whole program. It starts at the requested folder, else at the
// desktop folder. Where the desktop offers no dialog of its own, Qt's widget dialog shows, and a
// path typed into its name field followed by Return chooses that folder.
class DesktopFolderBrowser final : public FolderBrowser {
 public:
  DesktopFolderBrowser();
  ~DesktopFolderBrowser() override;
  DesktopFolderBrowser(const DesktopFolderBrowser&) = delete;
  DesktopFolderBrowser& operator=(const DesktopFolderBrowser&) = delete;

  std::string Browse(const FolderBrowseRequest& request) override;

 private:
  // One dialog for the program's life: each new one adds icons to Qt's caches that stay after it
  // is gone, so a window that asks at every drop would grow drop by drop.
  std::unique_ptr<QFileDialog> dialog_;
};

}  // namespace platform
