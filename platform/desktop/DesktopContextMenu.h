#pragma once

#include "platform/window/ContextMenu.h"

namespace platform {

// Qt's popup menu, with check marks where items have them, and Qt's input dialog for a value.
class DesktopContextMenu final : public ContextMenu {
 public:
  std::optional<int> Choose(Point screen, const std::vector<MenuItem>& items) override;
  std::optional<std::string> AskValue(const ValueRequest& request) override;
};

}  // namespace platform
