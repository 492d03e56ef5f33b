#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/window/ContextMenu.h"

namespace dropshrink::testing {

// A menu that chooses and answers as a script says, and keeps what it was shown and asked.
class ScriptedContextMenu : public platform::ContextMenu {
 public:
  // An item's text as the user reads it: without its key's & mark.
  static std::string Shown(const platform::MenuItem& item) {
    std::string text;
    for (std::size_t i = 0; i < item.text.size(); ++i) {
      if (item.text[i] == '&' && i + 1 < item.text.size()) ++i;
      text += item.text[i];
    }
    return text;
  }

  std::optional<int> Choose(platform::Point,
                            const std::vector<platform::MenuItem>& items) override {
    shown.push_back(items);
    if (choices.empty()) return std::nullopt;
    const std::vector<std::string> path = choices.front();
    choices.pop_front();
    const std::vector<platform::MenuItem>* level = &items;
    for (std::size_t step = 0; step < path.size(); ++step) {
      const platform::MenuItem* found = nullptr;
      for (const platform::MenuItem& item : *level) {
        if (Shown(item) == path[step]) found = &item;
      }
      if (found == nullptr) {
        ADD_FAILURE() << "no menu item " << path[step];
        return std::nullopt;
      }
      if (step + 1 == path.size()) return found->id;
      level = &found->submenu;
    }
    return std::nullopt;
  }

  std::optional<std::string> AskValue(const platform::ValueRequest& request) override {
    asked.push_back(request);
    if (values.empty()) return std::nullopt;
    std::string value = values.front();
    values.pop_front();
    return value;
  }

  // Each choice the texts from the menu down to the item; none left closes the menu unchosen.
  std::deque<std::vector<std::string>> choices;
  // The answers to the prompts; none left cancels.
  std::deque<std::string> values;
  std::vector<std::vector<platform::MenuItem>> shown;
  std::vector<platform::ValueRequest> asked;
};

}  // namespace dropshrink::testing
