#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/window/Imaging.h"

// What happens between a drop on MainWindow and the window being ready for the next one.
namespace app {

// The got-file handler: one path alone, or every path followed by "\r\n". Asks for the
// destination, then starts the drop's batch and returns; the batch's end shows the outcome.
void OnFilesDropped(std::string& dropped);

// The folder the user chose, without leading and trailing blanks; "" when none was chosen.
std::string BrowseForFolder(std::string_view startFolder,
                            std::string_view title = "请选择一个文件夹", bool includeFiles = false,
                            bool editBox = true);
// Asked by the browser when it is up: the folder to select first.
std::string BrowseCallback();
// Where the browser starts: the destination chosen last, while it exists, else the desktop.
std::string StartFolder();

// The status picture gets the PNG file's picture and MainWindow is on screen with it at once.
void ShowStatus(std::span<const std::uint8_t> picture);
// The same for a picture made at run time; the status picture takes it over.
void ShowStatusImage(platform::ImageHandle image);

// True from the folder's choice to the batch's end.
bool BatchRunning();
// X during a batch: no further picture is started; the ones in flight finish before the program
// ends.
void StopBatch();
// A click on the outcome of a batch that did not convert everything: the list of what was not
// converted, and why.
void OnResultsClicked();

}  // namespace app
