#pragma once

#include <string>

#include "platform/window/ServiceBinding.h"

namespace platform {

// Tells the user of a window something that went wrong beside the work, where the user looks:
// the program has no terminal to write to.
class Notices {
 public:
  virtual ~Notices() = default;
  // Shown without waiting for the user; a notice while another is shown joins it.
  virtual void Tell(const std::string& text) = 0;
};

using NoticesBinding = ServiceBinding<Notices>;

// Nothing happens when no notices are bound.
inline void TellUser(const std::string& text) {
  if (Notices* notices = NoticesBinding::Current()) notices->Tell(text);
}

}  // namespace platform
