#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/window/Geometry.h"
#include "platform/window/ServiceBinding.h"

namespace platform {

// One entry of a menu: a command, a line of text, a separator or a submenu.
struct MenuItem {
  // An & before a character makes it the item's key, shown underlined, as menus do.
  std::string text{};
  // What choosing it tells; an item without one (below 0) only shows its text.
  int id = -1;
  // Shown with a check mark, set or not.
  bool checkable = false;
  bool checked = false;
  bool separator = false;
  std::vector<MenuItem> submenu{};
};

struct ValueRequest {
  // Shown as the dialog's title.
  std::string title;
  // What the value may be; after a refusal, why it was refused too.
  std::string label;
  // Offered for editing.
  std::string value;
};

// The desktop's own menus and value prompts, modal to the program.
class ContextMenu {
 public:
  virtual ~ContextMenu() = default;
  // Shows the menu at a point of the screen and returns the id of the item chosen; none when it
  // was closed without a choice.
  virtual std::optional<int> Choose(Point screen, const std::vector<MenuItem>& items) = 0;
  // Asks for one line of text; none when cancelled.
  virtual std::optional<std::string> AskValue(const ValueRequest& request) = 0;
};

using ContextMenuBinding = ServiceBinding<ContextMenu>;

// None when no menu is bound.
inline std::optional<int> ChooseFromMenu(Point screen, const std::vector<MenuItem>& items) {
  ContextMenu* menu = ContextMenuBinding::Current();
  return menu == nullptr ? std::nullopt : menu->Choose(screen, items);
}

inline std::optional<std::string> AskForValue(const ValueRequest& request) {
  ContextMenu* menu = ContextMenuBinding::Current();
  return menu == nullptr ? std::nullopt : menu->AskValue(request);
}

}  // namespace platform
