// dropshrink: the window that photos are dropped on.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Application.h"
#include "app/OpenWith.h"
#include "batch/OutputName.h"
#include "batch/PictureFormats.h"
#include "engine/JpegSettings.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/desktop/OpenWithServer.h"
#include "platform/desktop/RunningWindow.h"
#include "platform/files/ProcessStart.h"
#include "platform/files/WordWrap.h"

namespace {

// Exit status for an unknown option.
constexpr int kUsageError = 2;
// Exit status when the running window refuses the paths.
constexpr int kNotTaken = 1;
// The running window answers from its event loop, which no batch blocks.
constexpr std::chrono::seconds kHandOverDeadline{10};

// Bytes from another process, printed with control characters shown as "?".
std::string Printable(std::string text) {
  for (char& c : text) {
    // Only bytes below 0x20 and DEL are replaced; bytes of 0x80 and above pass, so multi-byte
    // characters stay intact.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

// No line wider than 79 bytes, so that an 80-column terminal does not wrap it.
std::string HelpText() {
  // Only the middle paragraph is wrapped, at 79 bytes with no indent; the lines after it are kept
  // short by hand.
  return "usage: dropshrink [PATH]...\n" +
         platform::WrapWords(
             "Opens a small window. Drop pictures, or one folder of them, on it and choose a "
             "folder: every " +
                 dropshrink::batch::FormatList(", ", " and ") +
                 " picture is written there as <name>" +
                 std::string(dropshrink::batch::kDefaultSuffix) + ".jpg (colour JPEG, quality " +
                 std::to_string(dropshrink::kApplicationSettings.quality) +
                 ", optimised Huffman tables), or as WebP, AVIF or JPEG XL when the menu's "
                 "Format says so.",
             "", 79) +
         "PATHs given are taken as if dropped on the window (a file manager's Open With);\n"
         "while a DropShrink window runs, they go to that window and this one exits.\n"
         "Click Help for help, - to minimise, X to quit. Right-click the window (or press\n"
         "the Menu key) for the size, format, quality and other settings, kept in\n"
         "$XDG_CONFIG_HOME/dropshrink/dropshrink.conf. For scripts, see dropshrink-cli.\n";
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareProcess();
  // Either option is recognised only as the sole argument; beside other arguments it falls to the
  // unknown-option branch and exits with kUsageError.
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
    // After "--" every argument is a path, even one starting with "-"; a lone "-" is always a
    // path, since an option needs more than one character.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      std::fprintf(stderr, "dropshrink: unknown option %s\n%s", argv[i], HelpText().c_str());
      return kUsageError;
    } else {
      paths.emplace_back(argument);
    }
  }
  const platform::RunningWindowPlace place = platform::FindRunningWindowPlace();
  std::optional<platform::RunningWindowLock> lock = platform::RunningWindowLock::Take(place.lock);
  // Failing to take the lock means another window holds it, so the paths, even none, are handed to
  // that window. An empty lock place skips this and opens a window without a server.
  if (!lock && !place.lock.empty()) {
    const platform::HandOverReply reply = platform::HandOverToRunningWindow(
        place.socket, app::AbsolutePaths(paths), kHandOverDeadline);
    // Taken and Refused end this process; NoAnswer falls through to open a window of its own.
    switch (reply.result) {
      case platform::HandOverReply::Result::Taken:
        return 0;
      case platform::HandOverReply::Result::Refused:
        std::fprintf(stderr, "dropshrink: the running window did not take the paths: %s\n",
                     Printable(reply.why).c_str());
        return kNotTaken;
      case platform::HandOverReply::Result::NoAnswer:
        std::fprintf(stderr,
                     "dropshrink: could not hand the paths to the running window (%s); opening "
                     "a window of its own\n",
                     reply.why.c_str());
        break;
    }
  }
  // Made only after a hand-over has been tried, so a process that handed its paths over exits
  // without a desktop session.
  platform::DesktopSession session(argc, argv);
  std::optional<platform::OpenWithServer> server;
  if (lock) {
    // Only the lock holder serves handed-over paths; a server that cannot listen is reported, and
    // the window still runs.
    server.emplace(place.socket, app::TakeHandedOverPaths);
    if (!server->Listening()) {
      std::fprintf(stderr,
                   "dropshrink: cannot listen on %s (%s): Open With opens further windows\n",
                   place.socket.c_str(), server->Fault().c_str());
    }
  } else if (place.lock.empty()) {
    std::fprintf(stderr,
                 "dropshrink: no private folder for the window's socket: Open With opens further "
                 "windows\n");
  }
  return app::RunApplication(paths);
}
