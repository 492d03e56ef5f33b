#pragma once

#include <string>
#include <string_view>

// Where a drop's outputs go: asked of the user at every drop.
namespace app {

// Asks for the destination with MainWindow off the top, so that the browser can show above it,
// and remembers it for the next drop. The folder ending in a separator; "" when none was chosen.
std::string ChooseDestination();

// The folder the user chose, without leading and trailing blanks; "" when none was chosen.
std::string BrowseForFolder(std::string_view startFolder,
                            std::string_view title = "请选择一个文件夹", bool includeFiles = false,
                            bool editBox = true);
// Where the browser starts: the destination chosen last, while it exists, else the desktop.
std::string StartFolder();

}  // namespace app
