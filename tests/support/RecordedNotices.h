#pragma once

#include <string>
#include <vector>

#include "platform/window/Notices.h"

namespace dropshrink::testing {

// Keeps what the window would have shown the user.
class RecordedNotices : public platform::Notices {
 public:
  void Tell(const std::string& text) override { told.push_back(text); }

  std::vector<std::string> told;
};

}  // namespace dropshrink::testing
