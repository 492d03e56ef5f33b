#include "platform/desktop/RunningWindow.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/desktop/OpenWithMessage.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A folder that is the user's alone: made with mode 0700 when missing, refused when it is a link,
// belongs to another user or is open to others.
bool OwnPrivateFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::getuid() && (status.st_mode & 0077) == 0;
}

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return descriptor_; }

 private:
  int descriptor_;
};

int MillisecondsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for the socket to be ready for `events`; false at the deadline or on an error.
bool WaitFor(int socket, short events, Clock::time_point end) {
  while (true) {
    pollfd watched{.fd = socket, .events = events, .revents = 0};
    const int ready = ::poll(&watched, 1, MillisecondsLeft(end));
    if (ready > 0) return (watched.revents & (events | POLLHUP)) != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool SendAll(int socket, std::string_view bytes, Clock::time_point end) {
  while (!bytes.empty()) {
    if (!WaitFor(socket, POLLOUT, end)) return false;
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// The window's answer, read until it closes the connection; nullopt at the deadline.
std::optional<std::string> ReadAnswer(int socket, Clock::time_point end) {
  std::string answer;
  char buffer[512];
  while (answer.size() <= kMaxOpenWithAnswer + 1) {
    if (!WaitFor(socket, POLLIN, end)) return std::nullopt;
    const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return answer;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return answer;
}

bool FitsSocketAddress(const std::string& path) {
  return path.size() < sizeof(sockaddr_un::sun_path);
}

// The display as a part of a file name: "-" and the name with every byte but a letter, digit,
// "_" or "-" written as "%XX", and the screen of an X display left out (":1.0" is ":1"); a name
// that would make the path long is given by its hash instead. "" when no display is named.
std::string DisplayPart() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') display = std::getenv("WAYLAND_DISPLAY");
  if (display == nullptr || display[0] == '\0') return "";
  std::string_view name(display);
  if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
    if (const std::size_t dot = name.find('.', colon); dot != std::string_view::npos) {
      name = name.substr(0, dot);
    }
  }
  constexpr std::size_t kLongest = 32;
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string part = "-";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '_' || c == '-') {
      part += c;
    } else {
      part += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
    }
  }
  if (part.size() <= kLongest) return part;
  // FNV-1a: the same name gives the same hash in every process.
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  part = "-";
  for (int shift = 60; shift >= 0; shift -= 4) part += kHex[(hash >> shift) & 0xF];
  return part;
}

// A connected socket, or -1 while no window listens yet.
int Connect(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (!FitsSocketAddress(path)) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket < 0) return -1;
  // A local socket connects at once or not at all.
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket);
    return -1;
  }
  return socket;
}

}  // namespace

RunningWindowPlace FindRunningWindowPlace() {
  const std::string name = "window" + DisplayPart();
  const auto place = [&name](const std::string& folder) {
    return RunningWindowPlace{.lock = folder + "/" + name + ".lock",
                              .socket = folder + "/" + name + ".socket"};
  };
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && runtime[0] == '/') {
    struct stat status {};
    const std::string folder = std::string(runtime) + "/dropshrink";
    if (::stat(runtime, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
        (status.st_mode & 0077) == 0 && FitsSocketAddress(place(folder).socket) &&
        OwnPrivateFolder(folder)) {
      return place(folder);
    }
  }
  const std::string folder = "/tmp/dropshrink-" + std::to_string(::getuid());
  return OwnPrivateFolder(folder) ? place(folder) : RunningWindowPlace{};
}

std::optional<RunningWindowLock> RunningWindowLock::Take(const std::string& lockPath) {
  if (lockPath.empty()) return std::nullopt;
  const int descriptor = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return std::nullopt;
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    ::close(descriptor);
    return std::nullopt;
  }
  return RunningWindowLock(descriptor);
}

RunningWindowLock::RunningWindowLock(RunningWindowLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

RunningWindowLock::~RunningWindowLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

HandOverReply HandOverToRunningWindow(const std::string& socketPath,
                                      const std::vector<std::string>& paths,
                                      std::chrono::milliseconds deadline) {
  if (!FitsSocketAddress(socketPath)) {
    return {.result = HandOverReply::Result::NoAnswer, .why = "its socket's path is too long"};
  }
  const Clock::time_point end = Clock::now() + deadline;
  int connected = Connect(socketPath);
  // The window holding the lock may not listen yet: it is starting.
  while (connected < 0 && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    connected = Connect(socketPath);
  }
  if (connected < 0)
    return {.result = HandOverReply::Result::NoAnswer, .why = "it does not listen"};
  const Descriptor socket(connected);
  if (!SendAll(socket.Get(), EncodeOpenWith(paths), end)) {
    return {.result = HandOverReply::Result::NoAnswer, .why = "it did not take the paths"};
  }
  ::shutdown(socket.Get(), SHUT_WR);
  const std::optional<std::string> answer = ReadAnswer(socket.Get(), end);
  if (!answer || answer->empty()) {
    return {.result = HandOverReply::Result::NoAnswer, .why = "it did not answer in time"};
  }
  if (*answer == "T") return {.result = HandOverReply::Result::Taken, .why = {}};
  return {.result = HandOverReply::Result::Refused,
          .why = answer->front() == 'R' ? answer->substr(1, kMaxOpenWithAnswer)
                                        : std::string("its answer could not be read")};
}

}  // namespace platform
