/*
 * Storage for the process-wide skins and drop state, each starting null, empty or false.
 */
#include "app/Globals.h"

namespace app {

std::unique_ptr<skin::SkinWindow> MainSkin;
std::unique_ptr<skin::PngPictureBox> StatusPicture;
std::unique_ptr<skin::SkinWindow> HelpSkin;
std::string OutputFolder;
std::string BrowseStartFolder;
std::unique_ptr<WindowBatch> Batch;
std::vector<std::string> NotConverted;
bool OutcomeShown = false;

}  // namespace app
