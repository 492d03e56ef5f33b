#pragma once

#include "platform/window/WindowHost.h"

namespace app {

inline constexpr const char* kMainWindowName = "MainWindow";
// Over the status text; shown only while the window shows the outcome of a drop that did not
// convert everything, so that elsewhere and otherwise a press moves the window.
inline constexpr const char* kResultsLabelName = "ResultsLabel";

// The small window files are dropped on: 400 x 100 at (50, 50), always on top, moved by a press
// anywhere outside its labels. F1 opens the help; Return or Space opens the list of what was not
// converted while the outcome that offers it is shown.
platform::WindowDefinition MainWindowDefinition();

void OnMainWindowCreated();
void OnHelpClicked();
void OnMinimizeClicked();
void OnCloseClicked();

}  // namespace app
