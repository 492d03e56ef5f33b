#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What a second `dropshrink PATH...` sends the running window, and the answer it gets. The bytes
// come from another process, so reading them checks every length against fixed bounds.
namespace platform {

// Each path is at most this many bytes, and a whole request at most kMaxOpenWithRequest: far
// more paths than a command line can hold, so no real launch meets the bound.
inline constexpr std::size_t kMaxOpenWithPath = 4096;
inline constexpr std::size_t kMaxOpenWithRequest = std::size_t{256} << 20;
// The answer's text is cut to this.
inline constexpr std::size_t kMaxOpenWithAnswer = 1000;

// "DSOW", the count, then every path's length and bytes; numbers are 32 bits, little-endian.
// A path is any bytes but NUL: line breaks and bytes that are not UTF-8 travel as they are.
std::string EncodeOpenWith(const std::vector<std::string>& paths);

// Reads a request as its bytes arrive, keeping only the paths read and the unfinished rest, so
// that a long request costs no more than its size. A path must be absolute and hold no NUL;
// bytes after a complete request make it invalid.
class OpenWithReader {
 public:
  enum class State { Incomplete, Complete, Invalid };

  // Takes the next bytes; once Complete or Invalid, further bytes make it Invalid.
  State Feed(std::string_view bytes);
  State Current() const { return state_; }
  // The paths read so far, in order.
  const std::vector<std::string>& Paths() const { return paths_; }
  // Why an invalid request is refused.
  const std::string& Fault() const { return fault_; }

 private:
  State Fail(std::string fault);
  // Reads what `pending_` holds from `at` on; false when it needs more bytes.
  bool ReadNext(std::size_t& at);

  std::string pending_;
  std::vector<std::string> paths_;
  std::string fault_;
  std::size_t received_ = 0;
  std::size_t count_ = 0;
  bool counted_ = false;
  State state_ = State::Incomplete;
};

// The answer: "T" when the window took the paths, else "R" and why it refused them.
std::string EncodeOpenWithAnswer(bool taken, std::string_view why);

}  // namespace platform
