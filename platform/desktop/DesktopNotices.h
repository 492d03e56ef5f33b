#pragma once

#include <memory>

#include "platform/window/Notices.h"

class QMessageBox;

namespace platform {

// A message box that does not block the window: the user may go on dropping while it is shown.
class DesktopNotices final : public Notices {
 public:
  DesktopNotices();
  ~DesktopNotices() override;
  void Tell(const std::string& text) override;

 private:
  std::unique_ptr<QMessageBox> box_;
};

}  // namespace platform
