#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// One DropShrink window per user and display: the first holds a lock and listens on a local socket
// beside it; a later `dropshrink PATH...` on the same display hands its paths over there instead
// of opening a second window.
namespace platform {

// The lock and the socket of the window for the display named by $DISPLAY (else
// $WAYLAND_DISPLAY), in the user's private folder: $XDG_RUNTIME_DIR/dropshrink when the runtime
// folder is the user's own and the socket's path fits a socket address, else /tmp/dropshrink-UID.
// The folder is made when missing; both paths are "" when no such folder is the user's alone (a
// link, another owner, open to others).
struct RunningWindowPlace {
  std::string lock;
  std::string socket;
};
RunningWindowPlace FindRunningWindowPlace();

// Held by the one window that listens, for its whole life. The kernel lets go of it when the
// process ends, however it ends, so a socket left by a dead window never blocks a new one.
class RunningWindowLock {
 public:
  // Empty when another live process holds the lock (or it cannot be made).
  static std::optional<RunningWindowLock> Take(const std::string& lockPath);
  RunningWindowLock(RunningWindowLock&& other) noexcept;
  RunningWindowLock& operator=(RunningWindowLock&&) = delete;
  RunningWindowLock(const RunningWindowLock&) = delete;
  RunningWindowLock& operator=(const RunningWindowLock&) = delete;
  ~RunningWindowLock();

 private:
  explicit RunningWindowLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

struct HandOverReply {
  enum class Result { Taken, Refused, NoAnswer };
  Result result = Result::NoAnswer;
  // Why the window refused the paths, or why no answer came.
  std::string why;
};

// Sends the paths (absolute) to the window listening on the socket and waits for its answer,
// connecting again while the window may still be starting, all within the deadline. A socket path
// too long for a socket address gives no answer at once.
HandOverReply HandOverToRunningWindow(const std::string& socket,
                                      const std::vector<std::string>& paths,
                                      std::chrono::milliseconds deadline);

}  // namespace platform
