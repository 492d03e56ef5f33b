#include "platform/window/Settings.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <filesystem>
#include <memory>

#include "platform/files/Files.h"

namespace platform {
namespace {

// A descriptor closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

struct FileText {
  std::string text{};
  std::string problem{};
};

std::string Failure(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + ErrorText(error);
}

// The file's text; none and no problem when there is no file.
FileText ReadText(const std::string& path) {
  // Non-blocking, so that a FIFO put at the path cannot hold the window up.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) {
    if (errno == ENOENT) return {};
    return {.problem = Failure("could not read the settings file", path, errno)};
  }
  struct stat facts {};
  if (fstat(file.Get(), &facts) != 0) {
    return {.problem = Failure("could not read the settings file", path, errno)};
  }
  if (S_ISDIR(facts.st_mode)) {
    return {.problem = "the settings file " + path + " is a folder, not a file"};
  }
  if (!S_ISREG(facts.st_mode)) {
    return {.problem = "the settings file " + path + " is not a regular file"};
  }
  if (static_cast<std::uint64_t>(facts.st_size) > kLargestSettingsFile) {
    return {.problem = "the settings file " + path + " is " + std::to_string(facts.st_size) +
                       " bytes, more than the " + std::to_string(kLargestSettingsFile / 1024) +
                       " KB a settings file may hold; it is neither read nor written"};
  }
  FileText read;
  char buffer[8192];
  // The file may grow while it is read: no more than the limit and a byte is taken.
  while (read.text.size() <= kLargestSettingsFile) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got == 0) return read;
    if (got < 0) {
      if (errno == EINTR) continue;
      return {.problem = Failure("could not read the settings file", path, errno)};
    }
    read.text.append(buffer, static_cast<std::size_t>(got));
  }
  return {.problem = "the settings file " + path + " grew past " +
                     std::to_string(kLargestSettingsFile / 1024) + " KB while it was read"};
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t wrote = write(fd, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// Replaces the file by one holding `text`: written beside it under another name, then renamed
// over it, so that no reader ever sees half of it.
std::string ReplaceText(const std::string& path, std::string_view text, mode_t mode) {
  const std::string temporary = path + ".new";
  unlink(temporary.c_str());
  const Descriptor file(
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (file.Get() < 0) return Failure("could not write", temporary, errno);
  if (!WriteAll(file.Get(), text) || fsync(file.Get()) != 0 ||
      rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return Failure("could not write the settings file", path, error);
  }
  return {};
}

// The file a link at the path leads to, so that a write replaces that file, not the link.
std::string ResolvedPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  return resolved ? std::string(resolved.get()) : path;
}

}  // namespace

std::string SettingsFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
      .append(QStringLiteral("/dropshrink/dropshrink.conf"))
      .toStdString();
}

SettingGroupRead ReadSettingGroup(std::string_view group) {
  FileText read = ReadText(SettingsFilePath());
  if (!read.problem.empty()) return {.problem = std::move(read.problem)};
  return {.values = GroupValues(read.text, group)};
}

std::string ReadSetting(std::string_view key) {
  SettingGroupRead read = ReadSettingGroup(kGeneralGroup);
  for (auto& [name, value] : read.values) {
    if (name == key) return std::move(value);
  }
  return {};
}

std::string WriteSetting(std::string_view group, std::string_view key,
                         const std::optional<std::string>& value) {
  const std::string path = ResolvedPath(SettingsFilePath());
  const std::string folder = std::filesystem::path(path).parent_path().string();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  // Held from the read to the rename: two windows writing at once each keep their key.
  const std::string lockPath = folder + "/dropshrink.conf.lock";
  const Descriptor lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (lock.Get() < 0) return Failure("could not write to the settings folder", folder, errno);
  while (flock(lock.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) return Failure("could not lock", lockPath, errno);
  }
  FileText read = ReadText(path);
  if (!read.problem.empty()) return read.problem;
  std::string changed = WithSetting(read.text, group, key, value);
  if (changed == read.text) return {};
  struct stat facts {};
  const mode_t mode = stat(path.c_str(), &facts) == 0 ? (facts.st_mode & 07777) : 0666;
  return ReplaceText(path, changed, mode);
}

}  // namespace platform
