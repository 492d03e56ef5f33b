#pragma once

#include <QDialog>
#include <QPointer>

#include "platform/window/TextList.h"

namespace platform {

// A plain dialog with the lines in a read-only text box and a Close button, above other
// windows like the window it comes from.
class DesktopTextList final : public TextListViewer {
 public:
  DesktopTextList() = default;
  ~DesktopTextList() override;
  DesktopTextList(const DesktopTextList&) = delete;
  DesktopTextList& operator=(const DesktopTextList&) = delete;

  void Show(const TextListRequest& request) override;
  void Close() override;

 private:
  // Deletes itself when closed.
  QPointer<QDialog> open_;
};

}  // namespace platform
