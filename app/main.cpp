// dropshrink: the window that photos are dropped on.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/Application.h"
#include "batch/PictureFormats.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/files/WordWrap.h"

namespace {

constexpr int kUsageError = 2;

// No line wider than 79 bytes, so that an 80-column terminal does not wrap it.
std::string HelpText() {
  return "usage: dropshrink [PATH]...\n" +
         platform::WrapWords(
             "Opens a small window. Drop pictures, or one folder of them, on it and choose a "
             "folder: every " +
                 dropshrink::batch::FormatList(", ", " and ") +
                 " picture is written there as <name>_压缩.jpg (colour JPEG, quality 75, "
                 "optimised Huffman tables).",
             "", 79) +
         "PATHs given are taken as if dropped on the window (a file manager's Open With).\n"
         "Click Help for help, - to minimise, X to quit. Right-click the window (or press\n"
         "the Menu key) for the size, quality and other settings; they are kept in\n"
         "$XDG_CONFIG_HOME/dropshrink/dropshrink.conf. For scripts, see dropshrink-cli.\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("dropshrink " DROPSHRINK_VERSION);
    return 0;
  }
  std::vector<std::string> paths;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      std::fprintf(stderr, "dropshrink: unknown option %s\n%s", argv[i], HelpText().c_str());
      return kUsageError;
    } else {
      paths.emplace_back(argument);
    }
  }
  platform::DesktopSession session(argc, argv);
  return app::RunApplication(paths);
}
