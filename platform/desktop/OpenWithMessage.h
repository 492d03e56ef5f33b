#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What a second `dropshrink PATH...` sends the running window, and the answer it gets. The bytes
// come from another process, so reading them checks every length against fixed bounds.
namespace platform {

// At most this many paths, each at most kMaxOpenWithPath bytes.
inline constexpr std::size_t kMaxOpenWithPaths = 10000;
inline constexpr std::size_t kMaxOpenWithPath = 4096;
// The largest request: the header and every path at the bound, with its length.
inline constexpr std::size_t kMaxOpenWithRequest = 8 + kMaxOpenWithPaths * (4 + kMaxOpenWithPath);
// The answer's text is cut to this.
inline constexpr std::size_t kMaxOpenWithAnswer = 1000;

// "DSOW", the count, then every path's length and bytes; numbers are 32 bits, little-endian.
std::string EncodeOpenWith(const std::vector<std::string>& paths);

struct OpenWithRequest {
  enum class State { Incomplete, Complete, Invalid };
  State state = State::Incomplete;
  std::vector<std::string> paths;
  // Why an invalid request is refused.
  std::string fault;
};

// Reads what has arrived so far. A path must be absolute and hold neither a NUL nor "\r\n"
// (the got-file text could not carry it); bytes after a complete request make it invalid.
OpenWithRequest DecodeOpenWith(std::string_view bytes);

// The answer: "T" when the window took the paths, else "R" and why it refused them.
std::string EncodeOpenWithAnswer(bool taken, std::string_view why);

}  // namespace platform
