#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// One DropShrink window per user: the first holds a lock and listens on a local socket beside
// it; a later `dropshrink PATH...` hands its paths over there instead of opening a second window.
namespace platform {

// The user's private folder for the lock and the socket: $XDG_RUNTIME_DIR/dropshrink when the
// runtime folder is the user's own, else /tmp/dropshrink-UID. Made when missing; "" when no such
// folder is the user's alone (a link, another owner, open to others).
std::string RunningWindowFolder();
std::string RunningWindowSocket(const std::string& folder);

// Held by the one window that listens, for its whole life. The kernel lets go of it when the
// process ends, however it ends, so a socket left by a dead window never blocks a new one.
class RunningWindowLock {
 public:
  // Empty when another live process holds the lock (or it cannot be made).
  static std::optional<RunningWindowLock> Take(const std::string& folder);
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
// connecting again while the window may still be starting, all within the deadline.
HandOverReply HandOverToRunningWindow(const std::string& socket,
                                      const std::vector<std::string>& paths,
                                      std::chrono::milliseconds deadline);

}  // namespace platform
