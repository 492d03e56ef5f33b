// Where the one window of a display keeps its lock and socket, whatever the display is called and
// however long the runtime folder's path is.
#include "platform/desktop/RunningWindow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/ScopedTempDir.h"

namespace {

// Sets an environment variable (or unsets it, for nullopt) and puts it back afterwards.
class ScopedEnvironment {
 public:
  // Remembers the variable's old value, if it had one, before changing it, so the destructor can
  // put it back or unset it again.
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnvironment() { Set(old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Only the pointer is kept, so the name must outlive the object; every caller here passes a
  // string literal.
  const char* name_;
  std::optional<std::string> old_;
};

// Both variables are set only while FindRunningWindowPlace runs. They are restored as the guards
// leave scope, the Wayland one first, so each call starts from the same environment.
platform::RunningWindowPlace PlaceFor(std::optional<std::string> display,
                                      std::optional<std::string> wayland) {
  const ScopedEnvironment x("DISPLAY", display);
  const ScopedEnvironment w("WAYLAND_DISPLAY", wayland);
  return platform::FindRunningWindowPlace();
}

class RunningWindowTest : public ::testing::Test {
 protected:
  // Gives the temporary runtime folder owner-only permissions, 0700, before any test looks up a
  // place in it.
  RunningWindowTest() { ::chmod(runtime_.Path().c_str(), 0700); }

  dropshrink::testing::ScopedTempDir runtime_;
  // Declared after runtime_, so the folder exists before its path goes into XDG_RUNTIME_DIR. It is
  // also destroyed first, so the variable is restored before the folder is removed.
  ScopedEnvironment runtimeVariable_{"XDG_RUNTIME_DIR", runtime_.Path().string()};
};

TEST_F(RunningWindowTest, EachDisplayHasItsOwnPlaceAndItsScreensShareIt) {
  const std::string folder = (runtime_.Path() / "dropshrink").string() + "/";
  const platform::RunningWindowPlace one = PlaceFor(":1", std::nullopt);
  EXPECT_TRUE(one.socket.starts_with(folder)) << one.socket;
  EXPECT_TRUE(one.lock.starts_with(folder)) << one.lock;
  EXPECT_NE(one.lock, one.socket);
  // The screen number after the dot does not change the place, so :1 and :1.0 share one window.
  EXPECT_EQ(PlaceFor(":1.0", std::nullopt).socket, one.socket) << "a screen of the same display";
  EXPECT_EQ(PlaceFor(":1", "wayland-0").socket, one.socket) << "X's name comes first";

  const struct {
    const char* what;
    std::optional<std::string> display, wayland;
  } others[] = {
      {"another display", ":2", std::nullopt},
      {"a display on another host", "host:1", std::nullopt},
      {"Wayland alone", std::nullopt, "wayland-0"},
      {"no display", std::nullopt, std::nullopt},
      {"a name of awkward bytes", "../:1/\n", std::nullopt},
      {"a long name", std::string(300, 'x') + ":1", std::nullopt},
  };
  for (const auto& other : others) {
    const platform::RunningWindowPlace place = PlaceFor(other.display, other.wayland);
    EXPECT_NE(place.socket, one.socket) << other.what;
    EXPECT_TRUE(place.socket.starts_with(folder)) << other.what << ": " << place.socket;
    // Even a name with dots, slashes and a newline gives a single file name directly in the
    // folder, never a path into a subfolder or out of it.
    EXPECT_EQ(place.socket.find('/', folder.size()), std::string::npos) << other.what;
    // Staying strictly below sun_path's size leaves room for its terminating NUL, so the 300-byte
    // display name must come out shortened.
    EXPECT_LT(place.socket.size(), sizeof(sockaddr_un::sun_path)) << other.what;
  }
}

TEST(RunningWindowLongRuntimeTest, ARuntimeFolderTooLongForASocketGivesWayToAShortOne) {
  dropshrink::testing::ScopedTempDir parent;
  // A 120-character folder name is by itself longer than sun_path, so no socket under it can be
  // addressed.
  const std::string runtime = (parent.Path() / std::string(120, 'r')).string();
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  const ScopedEnvironment runtimeVariable("XDG_RUNTIME_DIR", runtime);

  const platform::RunningWindowPlace place = PlaceFor(":1", std::nullopt);
  // rfind from position 0 can match only at the start, so this checks that the socket falls back
  // to /tmp/dropshrink- followed by the user id.
  EXPECT_EQ(place.socket.rfind("/tmp/dropshrink-" + std::to_string(::getuid()) + "/", 0), 0u)
      << place.socket;
  EXPECT_LT(place.socket.size(), sizeof(sockaddr_un::sun_path));

  // A path that cannot be a socket's address is given up at once, not after the deadline.
  const auto start = std::chrono::steady_clock::now();
  const platform::HandOverReply reply = platform::HandOverToRunningWindow(
      runtime + "/dropshrink/window.socket", {"/a.jpg"}, std::chrono::seconds(10));
  EXPECT_EQ(reply.result, platform::HandOverReply::Result::NoAnswer);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
