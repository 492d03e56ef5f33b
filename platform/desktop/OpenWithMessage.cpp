/*
 * Frames an Open With request as the magic, a count, then length-prefixed paths, and parses it
 * incrementally. Feed appends each chunk to pending_ and loops ReadNext, which consumes whole
 * fields from offset at. It then erases what was consumed, so pending_ keeps only an unfinished
 * field. ReadNext reads the header once, setting counted_, and then one path per call. Fail clears
 * everything and leaves the state Invalid for good.
 */
#include "platform/desktop/OpenWithMessage.h"

#include <cstdint>

namespace platform {
namespace {

constexpr std::string_view kMagic = "DSOW";
constexpr std::size_t kNumberSize = 4;

// Writes the low byte first: 0x01020304 appends 04 03 02 01.
void AppendNumber(std::string& bytes, std::uint32_t number) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((number >> shift) & 0xFF));
  }
}

// The 32-bit number at `at`, which the caller has checked holds four bytes.
std::uint32_t NumberAt(std::string_view bytes, std::size_t at) {
  std::uint32_t number = 0;
  // i runs from 3 down to 0, so the last byte ends up highest: 04 03 02 01 gives 0x01020304.
  for (std::size_t i = kNumberSize; i-- > 0;) {
    number = (number << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return number;
}

}  // namespace

std::string EncodeOpenWith(const std::vector<std::string>& paths) {
  std::string bytes(kMagic);
  AppendNumber(bytes, static_cast<std::uint32_t>(paths.size()));
  for (const std::string& path : paths) {
    AppendNumber(bytes, static_cast<std::uint32_t>(path.size()));
    bytes += path;
  }
  return bytes;
}

OpenWithReader::State OpenWithReader::Fail(std::string fault) {
  fault_ = std::move(fault);
  paths_.clear();
  pending_.clear();
  return state_ = State::Invalid;
}

bool OpenWithReader::ReadNext(std::size_t& at) {
  const std::string_view bytes(pending_);
  if (!counted_) {
    // at never passes the end of the bytes, so this subtraction cannot wrap.
    if (bytes.size() - at < kMagic.size() + kNumberSize) return false;
    if (bytes.substr(at, kMagic.size()) != kMagic) {
      Fail("not an Open With request");
      return false;
    }
    count_ = NumberAt(bytes, at + kMagic.size());
    // Every path takes its length and at least one byte.
    if (count_ > (kMaxOpenWithRequest - kMagic.size() - kNumberSize) / (kNumberSize + 1)) {
      Fail("too many paths");
      return false;
    }
    counted_ = true;
    at += kMagic.size() + kNumberSize;
    return true;
  }
  if (bytes.size() - at < kNumberSize) return false;
  const std::uint32_t length = NumberAt(bytes, at);
  // Zero is refused because front() below needs a byte, and an oversized length fails before its
  // bytes are awaited.
  if (length == 0 || length > kMaxOpenWithPath) {
    Fail("a path of a wrong length");
    return false;
  }
  if (bytes.size() - at - kNumberSize < length) return false;
  const std::string_view path = bytes.substr(at + kNumberSize, length);
  if (path.front() != '/' || path.find('\0') != std::string_view::npos) {
    Fail("a path that is not absolute or holds a NUL");
    return false;
  }
  paths_.emplace_back(path);
  at += kNumberSize + length;
  return true;
}

OpenWithReader::State OpenWithReader::Feed(std::string_view bytes) {
  if (state_ == State::Invalid) return state_;
  if (bytes.empty()) return state_;
  if (state_ == State::Complete) return Fail("bytes after the paths");
  // Written as a subtraction so received_ + size cannot overflow. received_ counts every byte fed,
  // not just what pending_ still holds.
  if (bytes.size() > kMaxOpenWithRequest - received_) return Fail("the request is too large");
  received_ += bytes.size();
  pending_.append(bytes);
  std::size_t at = 0;
  // Stops once all counted paths are read, or when ReadNext returns false, either needing more
  // bytes or having failed.
  while (!(counted_ && paths_.size() == count_) && ReadNext(at)) {
  }
  // Fail already cleared pending_, so it must not be erased using at.
  if (state_ == State::Invalid) return state_;
  pending_.erase(0, at);
  if (counted_ && paths_.size() == count_) {
    // Leftover bytes in the chunk that held the last path make the request invalid, just like
    // bytes fed later.
    if (!pending_.empty()) return Fail("bytes after the paths");
    state_ = State::Complete;
  }
  return state_;
}

std::string EncodeOpenWithAnswer(bool taken, std::string_view why) {
  if (taken) return "T";
  std::string answer(1, 'R');
  // The reason is cut to kMaxOpenWithAnswer bytes, so an answer is at most 1001 bytes.
  answer.append(why.substr(0, kMaxOpenWithAnswer));
  return answer;
}

}  // namespace platform
