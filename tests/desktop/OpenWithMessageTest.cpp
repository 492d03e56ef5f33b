// What a later `dropshrink PATH...` sends the running window: read back whole however it is cut
// into pieces, and refused when broken.
#include "platform/desktop/OpenWithMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::OpenWithReader;
using State = OpenWithReader::State;

// Gives the four bytes of n, lowest first: Number(5) is 05 00 00 00. The tests build requests by
// hand from this: the magic DSOW, a path count, then each path as such a length followed by its
// bytes.
std::string Number(std::uint32_t n) {
  return {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF),
          static_cast<char>(n >> 16 & 0xFF), static_cast<char>(n >> 24 & 0xFF)};
}

// Reads the bytes fed in pieces of `piece` bytes.
OpenWithReader ReadInPieces(const std::string& bytes, std::size_t piece) {
  // The last piece may be shorter, since substr stops at the end of the bytes.
  OpenWithReader reader;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reader.Feed(std::string_view(bytes).substr(at, piece));
  }
  return reader;
}

TEST(OpenWithMessageTest, AwkwardPathsComeBackWholeInAnyPieces) {
  const std::vector<std::string> paths = {
      "/home/ann/旅行 1.jpg",
      "/tmp/cr\r\nlf.jpg",
      "/tmp/lf\n.jpg",
      "/tmp/cr\r.jpg",
      "/tmp/caf\xE9.jpg",
      "/tmp/\xFF\xFE",
      "/x",
  };
  const std::string bytes = platform::EncodeOpenWith(paths);
  // Pieces of 3 and 7 bytes split the magic and the four-byte numbers across calls to Feed. The
  // last size hands over the whole request at once.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, bytes.size()}) {
    const OpenWithReader reader = ReadInPieces(bytes, piece);
    EXPECT_EQ(reader.Current(), State::Complete) << piece;
    EXPECT_EQ(reader.Paths(), paths) << piece;
  }
  // Every strict prefix, even the empty one, must leave the reader waiting, never Complete early
  // and never refused.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    OpenWithReader reader;
    EXPECT_EQ(reader.Feed(std::string_view(bytes).substr(0, size)), State::Incomplete) << size;
  }
  OpenWithReader none;
  EXPECT_EQ(none.Feed(platform::EncodeOpenWith({})), State::Complete)
      << "no paths: bring the window up";
}

TEST(OpenWithMessageTest, TwentyThousandPathsInSocketSizedPieces) {
  std::vector<std::string> paths;
  for (int i = 0; i < 20000; ++i) {
    paths.push_back("/home/ann/Pictures/holiday/" + std::to_string(i) + " photo.jpg");
  }
  // About 20000 paths of roughly 40 bytes span many 65536-byte pieces, so some paths and lengths
  // straddle piece boundaries.
  const OpenWithReader reader = ReadInPieces(platform::EncodeOpenWith(paths), 65536);
  EXPECT_EQ(reader.Current(), State::Complete);
  EXPECT_EQ(reader.Paths(), paths);
}

TEST(OpenWithMessageTest, BrokenRequestsAreRefused) {
  const std::string one = "DSOW" + Number(1);
  // A length is judged as soon as its four bytes arrive: 0xFFFFFFF0 is refused with only two path
  // bytes after it, so the refusal does not wait for the rest.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"another magic", "HTTP" + Number(0)},
      {"a count no request within the bound can hold", "DSOW" + Number(0xFFFFFFFF)},
      {"an empty path", one + Number(0)},
      {"a path longer than the bound", one + Number(4097) + std::string(4097, 'a')},
      {"a length near 2^32", one + Number(0xFFFFFFF0) + "/a"},
      {"a relative path", one + Number(5) + "a.jpg"},
      {"a NUL inside", one + Number(3) + std::string("/a\0", 3)},
      {"bytes after the paths", one + Number(2) + "/a" + "x"},
  };
  for (const auto& c : cases) {
    // Each broken request is fed a byte at a time and then whole, so the refusal must not depend
    // on where the pieces break.
    for (const std::size_t piece : {std::size_t{1}, c.bytes.size()}) {
      const OpenWithReader reader = ReadInPieces(c.bytes, piece);
      EXPECT_EQ(reader.Current(), State::Invalid) << c.name << ", pieces of " << piece;
      EXPECT_FALSE(reader.Fault().empty()) << c.name;
      // A refused request gives up no paths, even one already read in full before the fault, as in
      // the trailing-byte case.
      EXPECT_TRUE(reader.Paths().empty()) << c.name;
    }
  }
  OpenWithReader late;
  late.Feed(one + Number(2) + "/a");
  EXPECT_EQ(late.Feed("x"), State::Invalid) << "bytes in a later piece after a complete request";
}

TEST(OpenWithMessageTest, AnswersAreBoundedAndTellTakenFromRefused) {
  // A taken request answers T alone and drops its text. A refusal is R followed by its reason, cut
  // so that 5000 bytes of reason give exactly one byte more than kMaxOpenWithAnswer.
  EXPECT_EQ(platform::EncodeOpenWithAnswer(true, "ignored"), "T");
  EXPECT_EQ(platform::EncodeOpenWithAnswer(false, "busy"), "Rbusy");
  EXPECT_EQ(platform::EncodeOpenWithAnswer(false, std::string(5000, 'x')).size(),
            1 + platform::kMaxOpenWithAnswer);
}

}  // namespace
