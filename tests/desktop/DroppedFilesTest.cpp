/*
 * Checks how a list of dropped URLs becomes the text GotFileText returns. Each local file path is
 * percent-decoded to its raw bytes. Several paths are each followed by a NUL, while a lone path
 * has none. URLs that are not local files, or whose path holds a NUL or is relative, are left out.
 * HasLocalFile must agree with whether that text is empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/desktop/DroppedFiles.h"

namespace {

using namespace std::string_literals;

QUrl Local(const char* path) {
  return QUrl::fromLocalFile(QString::fromUtf8(path));
}

TEST(DroppedFilesTest, LocalFilesBecomeTheGotFileText) {
  struct Case {
    const char* what;
    QList<QUrl> urls;
    std::string text;
  };
  // The s suffix makes these std::string literals, so the embedded NULs stay in the expected text
  // instead of ending it there.
  const std::vector<Case> cases = {
      {"one file alone", {Local("/tmp/a.jpg")}, "/tmp/a.jpg"},
      {"several, each ended", {Local("/a.jpg"), Local("/b")}, "/a.jpg\0/b\0"s},
      {"awkward names",
       {Local("/tmp/my photo.jpg"), Local("/tmp/照片.jpg"), Local("/tmp/-rf.jpg"),
        Local("/tmp/two\nlines.jpg"), Local("/tmp/cr\r.jpg"), QUrl("file:///tmp/a%0D%0Ab.jpg")},
       "/tmp/my photo.jpg\0/tmp/照片.jpg\0/tmp/-rf.jpg\0/tmp/two\nlines.jpg\0"
       "/tmp/cr\r.jpg\0/tmp/a\r\nb.jpg\0"s},
      {"percent-decoded", {QUrl("file:///tmp/a%20b%25c.jpg")}, "/tmp/a b%c.jpg"},
      {"a name that is not UTF-8 keeps its bytes",
       {QUrl("file:///tmp/caf%E9.jpg")},
       "/tmp/caf\xE9.jpg"},
      {"localhost", {QUrl("file://localhost/tmp/a.jpg")}, "/tmp/a.jpg"},
      {"other URLs left out",
       {QUrl("https://example.com/a.jpg"), Local("/tmp/a.jpg"), QUrl("file://elsewhere/tmp/b.jpg"),
        QUrl("ftp://example.com/c.jpg")},
       "/tmp/a.jpg"},
      {"names the text cannot carry",
       {QUrl("file:///tmp/a.jpg%00.txt"), QUrl("file:relative.jpg")},
       ""},
      {"nothing", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::GotFileText(c.urls), c.text) << c.what;
    EXPECT_EQ(platform::HasLocalFile(c.urls), !c.text.empty()) << c.what;
  }
}

TEST(DroppedFilesTest, TenThousandFilesGiveOneItemEach) {
  QList<QUrl> urls;
  for (int i = 0; i < 10000; ++i) urls.push_back(Local(("/tmp/" + std::to_string(i)).c_str()));
  const std::string text = platform::GotFileText(urls);
  EXPECT_TRUE(text.starts_with("/tmp/0\0/tmp/1\0"s));
  EXPECT_TRUE(text.ends_with("\0/tmp/9999\0"s));
  // Exactly 10000 NULs means each of the 10000 paths is ended once, with none lost or run
  // together.
  EXPECT_EQ(std::ranges::count(text, '\0'), 10000);
}

}  // namespace
