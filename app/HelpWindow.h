#pragma once

#include "platform/window/WindowHost.h"

namespace app {

inline constexpr const char* kHelpWindowName = "HelpWindow";

inline constexpr platform::Size kHelpWindowSize{461, 100};

// The usage picture with its OK area (Return or Space, Escape too), loaded anew, modally, at every
// click on Help or F1, at `rect`.
platform::WindowDefinition HelpWindowDefinition(const platform::Rect& rect);

void OnHelpWindowCreated();
void OnHelpOkClicked();

}  // namespace app
