#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/WindowBatch.h"

#include "skin/PngPictureBox.h"
#include "skin/SkinWindow.h"

// What the application keeps for the life of the process.
namespace app {

// MainWindow's skin, the status picture over the whole of it, and the help window's skin.
extern std::unique_ptr<skin::SkinWindow> MainSkin;
extern std::unique_ptr<skin::PngPictureBox> StatusPicture;
extern std::unique_ptr<skin::SkinWindow> HelpSkin;

// The destination of the current drop, ending in a separator once chosen.
extern std::string OutputFolder;
// The folder the folder browser selects when it opens.
extern std::string BrowseStartFolder;

// The drop's batch while it runs.
extern std::unique_ptr<WindowBatch> Batch;
// What the last drop did not convert, and why: "SOURCE: REASON".
extern std::vector<std::string> NotConverted;
// The outcome of a drop that did not convert everything is on show, until a click or a drop.
extern bool OutcomeShown;

}  // namespace app
