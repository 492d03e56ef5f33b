// What a later `dropshrink PATH...` sends the running window: read back, and refused when broken.
#include "platform/desktop/OpenWithMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::DecodeOpenWith;
using State = platform::OpenWithRequest::State;

std::string Number(std::uint32_t n) {
  return {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF),
          static_cast<char>(n >> 16 & 0xFF), static_cast<char>(n >> 24 & 0xFF)};
}

TEST(OpenWithMessageTest, PathsComeBackWholeAndEveryShorterPrefixIsIncomplete) {
  const std::vector<std::string> paths = {"/home/ann/旅行 1.jpg", "/tmp/a b/c.png", "/x"};
  const std::string bytes = platform::EncodeOpenWith(paths);
  const platform::OpenWithRequest whole = DecodeOpenWith(bytes);
  ASSERT_EQ(whole.state, State::Complete);
  EXPECT_EQ(whole.paths, paths);
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_EQ(DecodeOpenWith(bytes.substr(0, size)).state, State::Incomplete) << size;
  }
  EXPECT_EQ(DecodeOpenWith(platform::EncodeOpenWith({})).state, State::Complete)
      << "no paths: bring the window up";
}

TEST(OpenWithMessageTest, BrokenRequestsAreRefused) {
  const std::string one = "DSOW" + Number(1);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"another magic", "HTTP" + Number(0)},
      {"too many paths", "DSOW" + Number(10001)},
      {"a count near 2^32", "DSOW" + Number(0xFFFFFFFF)},
      {"an empty path", one + Number(0)},
      {"a path longer than the bound", one + Number(4097) + std::string(4097, 'a')},
      {"a length near 2^32", one + Number(0xFFFFFFF0) + "/a"},
      {"a relative path", one + Number(5) + "a.jpg"},
      {"a NUL inside", one + Number(3) + std::string("/a\0", 3)},
      {"a line break that would split the item", one + Number(5) + "/a\r\nb"},
      {"bytes after the paths", one + Number(2) + "/a" + "x"},
  };
  for (const auto& c : cases) {
    const platform::OpenWithRequest request = DecodeOpenWith(c.bytes);
    EXPECT_EQ(request.state, State::Invalid) << c.name;
    EXPECT_FALSE(request.fault.empty()) << c.name;
  }
}

TEST(OpenWithMessageTest, AnswersAreBoundedAndTellTakenFromRefused) {
  EXPECT_EQ(platform::EncodeOpenWithAnswer(true, "ignored"), "T");
  EXPECT_EQ(platform::EncodeOpenWithAnswer(false, "busy"), "Rbusy");
  EXPECT_EQ(platform::EncodeOpenWithAnswer(false, std::string(5000, 'x')).size(),
            1 + platform::kMaxOpenWithAnswer);
}

}  // namespace
