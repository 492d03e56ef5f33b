// Which names are pictures, what each output is called, and which files a walked folder holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "batch/FolderWalk.h"
#include "batch/OutputName.h"
#include "batch/PictureFormats.h"
#include "batch/Plan.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink::batch {
namespace {

using testing::ScopedTempDir;

// Writes one byte so the path exists as a regular, non-empty file; naming, planning and walking
// look only at names and file kinds, never at picture data.
void Touch(const std::filesystem::path& path) {
  std::ofstream(path) << "x";
}

// Only the last suffix counts, with case ignored: "photo.jpg.txt" and "x.webm" are refused,
// "/a/jpg" has no dot and is refused, and ".jpg", which is nothing but a suffix, is accepted.
TEST(SupportedImageTest, SuffixesIgnoreCaseAndTakeTif) {
  const struct {
    const char* path;
    bool supported;
  } cases[] = {
      {"/a/photo.jpg", true},     {"/a/DSC_0001.JPG", true},
      {"/a/x.jpeg", true},        {"/a/x.bmp", true},
      {"/a/scan.tiff", true},     {"/a/scan.tif", true},
      {"/a/scan.TIFF", true},     {"/a/pic.Png", true},
      {"/a/x.pcx", true},         {"/a/x.PCD", true},
      {"/a/IMG_0001.HEIC", true}, {"/a/x.heif", true},
      {"/a/x.Avif", true},        {"/a/x.webp", true},
      {"/a/x.webm", false},       {".jpg", true},
      {"/a/notes.txt", false},    {"/a/photo.jpg.txt", false},
      {"/a/jpg", false},          {"/a/x.gif", false},
      {"/a/x.jp", false},         {"", false},
      {"/a/照片.JPG", true},
  };
  // Streaming the path names the failing row, since every row runs under one EXPECT.
  for (const auto& c : cases) EXPECT_EQ(IsSupportedImage(c.path), c.supported) << c.path;
}

// The output name is the source's file name without its last suffix, then the suffix, in the given
// folder. For example, "/in/a.b.png" keeps "a.b", a source without a dot keeps its whole name, the
// dot in "/in.d" is a folder's and is ignored, and "/" as folder gives "/x_压缩.jpg" with no doubled
// slash.
TEST(OutputPathTest, BaseNameThenSuffixInTheFolder) {
  const struct {
    const char* folder;
    const char* source;
    const char* output;
  } cases[] = {
      {"/out/", "/in/x.jpg", "/out/x_压缩.jpg"},
      {"/out", "/in/x.jpg", "/out/x_压缩.jpg"},
      {"/out/", "/in/a.b.png", "/out/a.b_压缩.jpg"},
      {"/out/", "/in/.jpg", "/out/_压缩.jpg"},
      {"/out/", "/in.d/name", "/out/name_压缩.jpg"},
      {"/out/", "/in/照片.一.JPG", "/out/照片.一_压缩.jpg"},
      {"/out/", "/in/-x y.png", "/out/-x y_压缩.jpg"},
      {"/", "/in/x.tif", "/x_压缩.jpg"},
  };
  // The two-argument form gives the "_压缩" suffix and a .jpg extension, whatever the source's own
  // extension.
  for (const auto& c : cases) EXPECT_EQ(MakeOutputPath(c.folder, c.source), c.output) << c.source;

  // The extension follows the format asked for, never the source's. With an empty suffix a WebP
  // source turned into WebP gets its own name back, "/out/x.webp".
  const struct {
    OutputFormat format;
    const char* source;
    const char* suffix;
    const char* output;
  } formats[] = {
      {OutputFormat::Jpeg, "/in/a.b.png", "_压缩", "/out/a.b_压缩.jpg"},
      {OutputFormat::Webp, "/in/a.b.png", "_压缩", "/out/a.b_压缩.webp"},
      {OutputFormat::Avif, "/in/x.avif", "_压缩", "/out/x_压缩.avif"},
      {OutputFormat::Jxl, "/in/照片.JPG", "-s", "/out/照片-s.jxl"},
      {OutputFormat::Webp, "/in/x.webp", "", "/out/x.webp"},
      {OutputFormat::Jxl, "/in/name", "_压缩", "/out/name_压缩.jxl"},
  };
  for (const auto& c : formats) {
    // The folder has no trailing slash here, so the separator is added by MakeOutputPath itself.
    EXPECT_EQ(MakeOutputPath("/out", c.source, c.suffix, c.format), c.output) << c.output;
  }
}

// Outputs of every format are taken for shrunk copies, whichever format is asked for now: a
// folder once shrunk to WebP and then to JPEG does not have its WebP files shrunk again.
TEST(OutputPathTest, OutputsOfEveryFormatAreShrunkCopies) {
  // A shrunk copy is the exact suffix followed by one of the four output extensions. ".png",
  // ".jpeg" and a trailing ".txt" do not count, an empty suffix never marks a copy, and "x压缩"
  // lacks the suffix's underscore.
  const struct {
    const char* path;
    const char* suffix;
    bool copy;
  } cases[] = {
      {"/a/x_压缩.jpg", "_压缩", true},       {"/a/x_压缩.webp", "_压缩", true},
      {"/a/x_压缩.avif", "_压缩", true},      {"/a/x_压缩.jxl", "_压缩", true},
      {"_压缩.jxl", "_压缩", true},           {"/a/x-s.avif", "-s", true},
      {"/a/x_压缩.png", "_压缩", false},      {"/a/x_压缩.jpeg", "_压缩", false},
      {"/a/x_压缩.webp.txt", "_压缩", false}, {"/a/x.webp", "_压缩", false},
      {"/a/x_压缩.jxl", "-s", false},         {"/a/x.jxl", "", false},
      {"/a/x_压缩.webp", "", false},          {"/a/x压缩.avif", "_压缩", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsShrunkCopy(c.path, c.suffix), c.copy) << c.path << " with " << c.suffix;
  }
}

// A walked folder and a dropped one leave out their own outputs of every format, and name the
// new outputs in the format asked for.
TEST(OutputPathTest, AWalkOrADropLeavesOutOutputsOfEveryFormat) {
  ScopedTempDir dir;
  // a.jpg and b.webp are sources; the three "a_压缩" files are outputs of earlier runs in three
  // formats, none of them AVIF.
  for (const char* name : {"a.jpg", "a_压缩.jpg", "a_压缩.webp", "a_压缩.avif", "b.webp"}) {
    Touch(dir.Path() / name);
  }
  const std::string p = dir.Path().string() + "/";
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "walked");
    // No output folder is given, so each output goes beside its source.
    const Plan plan = MakePlan(
        {.paths = {dir.Path().string()}, .format = OutputFormat::Avif, .dropped = dropped});
    std::vector<std::pair<std::string, std::string>> converted;
    std::vector<std::string> copies;
    for (const Job& job : plan.jobs) {
      if (job.verdict == Verdict::Pending) converted.emplace_back(job.source, job.destination);
      // A walk reports a copy only through this note; its verdict is not Pending, so it never
      // reaches `converted`.
      if (job.note == "already a shrunk copy") copies.push_back(job.source);
    }
    // b.webp is still a source: a WebP name without the suffix is no copy, even though WebP is an
    // output format.
    EXPECT_EQ(converted, (std::vector<std::pair<std::string, std::string>>{
                             {p + "a.jpg", p + "a_压缩.avif"}, {p + "b.webp", p + "b_压缩.avif"}}));
    // The command line lists them as skipped; a drop names them nowhere.
    EXPECT_EQ(copies.size(), dropped ? 0u : 3u);
  }
}

// A walk without recursion lists every regular entry by name, non-pictures and hidden files
// included. The folder named "sub.jpg" and its contents are left out, and a dangling link is still
// listed.
TEST(FolderWalkTest, FilesDirectlyInTheFolderOnly) {
  ScopedTempDir dir;
  Touch(dir.Path() / "a.jpg");
  Touch(dir.Path() / ".hidden.png");
  Touch(dir.Path() / "notes.txt");
  std::filesystem::create_directory(dir.Path() / "sub.jpg");
  Touch(dir.Path() / "sub.jpg" / "inner.jpg");
  std::filesystem::create_symlink("nowhere.jpg", dir.Path() / "dangling.jpg");

  // With or without a trailing slash, each path is joined to the folder with a single slash.
  for (const std::string& folder : {dir.Path().string(), dir.Path().string() + "/"}) {
    std::vector<std::string> files;
    for (const WalkedFile& file : WalkFolderTree(folder, false).files) files.push_back(file.path);
    const std::string prefix = dir.Path().string() + "/";
    // The expected order is byte order, so ".hidden.png" comes first.
    EXPECT_EQ(files, (std::vector<std::string>{prefix + ".hidden.png", prefix + "a.jpg",
                                               prefix + "dangling.jpg", prefix + "notes.txt"}));
  }
}

TEST(FolderWalkTest, NothingForAFileAMissingFolderOrNoName) {
  ScopedTempDir dir;
  Touch(dir.Path() / "a.jpg");
  // A regular file and a missing path both give no files, and each is reported as unreadable under
  // the exact spelling it was given.
  for (const std::string& folder : {dir.File("a.jpg"), dir.File("missing")}) {
    const FolderTree tree = WalkFolderTree(folder, false);
    EXPECT_TRUE(tree.files.empty());
    EXPECT_EQ(tree.unreadable, std::vector<std::string>{folder});
  }
  // An empty name yields no files; what it reports as unreadable is not checked here.
  EXPECT_TRUE(WalkFolderTree("", false).files.empty());
}

// Each folder's files in name order before its subfolders, with the
// folder each was found in; links to folders are not followed, so a link back up cannot loop.
TEST(FolderWalkTest, TreeInNameOrderWithoutFollowingLinksToFolders) {
  ScopedTempDir dir;
  std::filesystem::create_directories(dir.Path() / "sub" / "deep");
  std::filesystem::create_directory(dir.Path() / "z");
  for (const char* name : {"b.txt", "a.jpg", "sub/deep/d.jpg", "sub/c.jpg", "z/e.jpg"}) {
    Touch(dir.Path() / name);
  }
  // "sub/up" leads back to the top folder, so following it would revisit the tree without end.
  std::filesystem::create_directory_symlink("..", dir.Path() / "sub" / "up");
  // A link to a file is listed as a file, under the link's own name.
  std::filesystem::create_symlink("a.jpg", dir.Path() / "link.jpg");
  const std::string top = dir.Path().string();

  std::vector<std::pair<std::string, std::string>> walked;
  const FolderTree tree = WalkFolderTree(top, true);
  // `subfolder` is relative to the top folder and ends in a slash, or is empty for files found at
  // the top.
  for (const WalkedFile& file : tree.files) walked.emplace_back(file.path, file.subfolder);
  const std::string p = top + "/";
  EXPECT_EQ(walked, (std::vector<std::pair<std::string, std::string>>{
                        {p + "a.jpg", ""},
                        {p + "b.txt", ""},
                        {p + "link.jpg", ""},
                        {p + "sub/c.jpg", "sub/"},
                        {p + "sub/deep/d.jpg", "sub/deep/"},
                        {p + "z/e.jpg", "z/"},
                    }));
  EXPECT_TRUE(tree.unreadable.empty());

  // Without recursion only a.jpg, b.txt and link.jpg are found; the three folders are skipped.
  EXPECT_EQ(WalkFolderTree(top + "/", false).files.size(), 3u);
  // Recursion does not change how a path that is not a folder is treated.
  const FolderTree notAFolder = WalkFolderTree(p + "a.jpg", true);
  EXPECT_TRUE(notAFolder.files.empty());
  EXPECT_EQ(notAFolder.unreadable, std::vector<std::string>{p + "a.jpg"});
}

}  // namespace
}  // namespace dropshrink::batch
