#include "platform/desktop/OpenWithMessage.h"

#include <cstdint>

namespace platform {
namespace {

constexpr std::string_view kMagic = "DSOW";

void AppendNumber(std::string& bytes, std::uint32_t number) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((number >> shift) & 0xFF));
  }
}

// The 32-bit number at `at`; false when fewer than four bytes are left.
bool ReadNumber(std::string_view bytes, std::size_t& at, std::uint32_t& number) {
  if (bytes.size() - at < 4) return false;
  number = 0;
  for (int i = 3; i >= 0; --i) {
    number = (number << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  at += 4;
  return true;
}

OpenWithRequest Invalid(std::string fault) {
  return {.state = OpenWithRequest::State::Invalid, .paths = {}, .fault = std::move(fault)};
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

OpenWithRequest DecodeOpenWith(std::string_view bytes) {
  if (bytes.substr(0, kMagic.size()) != kMagic.substr(0, bytes.size())) {
    return Invalid("not an Open With request");
  }
  std::size_t at = kMagic.size();
  std::uint32_t count = 0;
  if (bytes.size() < at || !ReadNumber(bytes, at, count)) return {};
  if (count > kMaxOpenWithPaths) return Invalid("too many paths");
  OpenWithRequest request;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    if (!ReadNumber(bytes, at, length)) return {};
    if (length == 0 || length > kMaxOpenWithPath) return Invalid("a path of a wrong length");
    if (bytes.size() - at < length) return {};
    std::string path(bytes.substr(at, length));
    at += length;
    if (path.front() != '/' || path.find('\0') != std::string::npos ||
        path.find("\r\n") != std::string::npos) {
      return Invalid("a path that is not absolute or cannot be dropped");
    }
    request.paths.push_back(std::move(path));
  }
  if (at != bytes.size()) return Invalid("bytes after the paths");
  request.state = OpenWithRequest::State::Complete;
  return request;
}

std::string EncodeOpenWithAnswer(bool taken, std::string_view why) {
  if (taken) return "T";
  std::string answer(1, 'R');
  answer.append(why.substr(0, kMaxOpenWithAnswer));
  return answer;
}

}  // namespace platform
