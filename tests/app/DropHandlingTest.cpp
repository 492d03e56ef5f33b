// A drop on MainWindow, headless, through the real engine: what is converted, where it goes, and
// what the window shows meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "AppTestSupport.h"
#include "app/DropFlow.h"
#include "app/OpenWith.h"
#include "app/WindowObjects.h"
#include "platform/window/WindowConstants.h"
#include "platform/window/WindowHost.h"
#include "platform/window/WindowTable.h"
#include "tests/support/Files.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// One sample per source format. kSampleOutputs lists, sorted, what each becomes: the stem plus
// _压缩, always with .jpg.
const Names kSamples = {"colour-avif.avif", "colour-bmp.bmp",   "colour-heic.heic",
                        "colour-jpeg.jpg",  "colour-pcx.pcx",   "colour-photocd.pcd",
                        "colour-tiff.tiff", "colour-webp.webp", "grey-jpeg.jpg",
                        "palette-png.png"};
const Names kSampleOutputs = {"colour-avif_压缩.jpg", "colour-bmp_压缩.jpg",
                              "colour-heic_压缩.jpg", "colour-jpeg_压缩.jpg",
                              "colour-pcx_压缩.jpg",  "colour-photocd_压缩.jpg",
                              "colour-tiff_压缩.jpg", "colour-webp_压缩.jpg",
                              "grey-jpeg_压缩.jpg",   "palette-png_压缩.jpg"};

// Checks the JPEG start marker FF D8 and end marker FF D9. A file of four bytes or fewer is
// rejected first, so the indexing stays in range.
bool IsJpeg(const fs::path& path) {
  const auto bytes = dropshrink::testing::ReadBytes(path.string());
  return bytes.size() > 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
         bytes[bytes.size() - 2] == 0xFF && bytes[bytes.size() - 1] == 0xD9;
}

class DropHandlingTest : public AppTest {
 protected:
  // Every test starts with empty in/ and out/ under the temporary HOME, and the scripted browser
  // answers out/ unless the test changes it.
  DropHandlingTest() {
    fs::create_directory(in_);
    fs::create_directory(out_);
    browser_.answer = out_.string();
  }

  const fs::path in_ = home_.Path() / "in";
  const fs::path out_ = home_.Path() / "out";
};

TEST_F(DropHandlingTest, OneFileGoesIntoTheChosenFolder) {
  CopySample("colour-jpeg.jpg", in_ / "x.jpg");
  Drop((in_ / "x.jpg").string());

  EXPECT_EQ(FilesIn(out_), Names{"x_压缩.jpg"});
  EXPECT_TRUE(IsJpeg(out_ / "x_压缩.jpg"));
  ASSERT_EQ(browser_.asked.size(), 1u);
  EXPECT_EQ(browser_.asked[0].title, "另存至");
  // The first dialog starts on the temporary HOME's Desktop, with a trailing slash.
  EXPECT_EQ(browser_.asked[0].initialSelection, (home_.Path() / "Desktop").string() + "/");
}

TEST_F(DropHandlingTest, OneFolderEverySampleAndNothingBelowIt) {
  for (const std::string& sample : kSamples) CopySample(sample, in_ / sample);
  std::ofstream(in_ / "notes.txt") << "not a picture";
  fs::create_directory(in_ / "sub");
  CopySample("colour-jpeg.jpg", in_ / "sub" / "inner.jpg");
  // A trailing slash on the chosen folder must give the same outputs as the answer without one.
  browser_.answer = out_.string() + "/";

  Drop(in_.string());

  EXPECT_EQ(FilesIn(out_), kSampleOutputs);
  for (const std::string& output : kSampleOutputs) EXPECT_TRUE(IsJpeg(out_ / output)) << output;
  // FilesIn lists only regular files directly in HOME, so a leftover temporary file there fails
  // this, while the folders do not count.
  EXPECT_EQ(FilesIn(home_.Path()), Names{}) << "no temporary file is left";
}

TEST_F(DropHandlingTest, CameraAndScannerNamesAreConverted) {
  // Upper- and mixed-case extensions and both TIFF spellings; each name gets sample content that
  // fits its extension.
  for (const char* name : {"DSC_0001.JPG", "pic.Png", "scan.tif", "scan.tiff"}) {
    const bool png = std::string(name).ends_with("Png");
    const bool tiff = std::string(name).find(".tif") != std::string::npos;
    CopySample(png ? "palette-png.png" : tiff ? "colour-tiff.tiff" : "colour-jpeg.jpg", in_ / name);
  }
  Drop(in_.string());
  // scan.tif and scan.tiff have one output name: the later one replaces the other.
  EXPECT_EQ(FilesIn(out_), (Names{"DSC_0001_压缩.jpg", "pic_压缩.jpg", "scan_压缩.jpg"}));
}

TEST_F(DropHandlingTest, TheWalkedFolderAsOutputFolderIsNotWalkedAgain) {
  CopySample("colour-jpeg.jpg", in_ / "a.jpg");
  CopySample("palette-png.png", in_ / "b.png");
  // The output folder is the walked folder. The new _压缩 files must not be picked up and converted
  // again, which would add names such as a_压缩_压缩.jpg.
  browser_.answer = in_.string();

  Drop(in_.string());

  EXPECT_EQ(FilesIn(in_), (Names{"a.jpg", "a_压缩.jpg", "b.png", "b_压缩.jpg"}));
}

TEST_F(DropHandlingTest, SeveralItemsAreConvertedButFoldersAmongThemAreNotWalked) {
  CopySample("colour-jpeg.jpg", in_ / "a.jpg");
  CopySample("colour-bmp.bmp", in_ / "b b.bmp");
  fs::create_directory(in_ / "folder");
  CopySample("colour-jpeg.jpg", in_ / "folder" / "inner.jpg");

  // DroppedText builds the text of a several-item drop. inner.jpg exists only inside the folder
  // item, so its absence shows the folder was not walked; "b b.bmp" checks a name with a space.
  Drop(app::DroppedText(
      {(in_ / "a.jpg").string(), (in_ / "folder").string(), (in_ / "b b.bmp").string()}));

  EXPECT_EQ(FilesIn(out_), (Names{"a_压缩.jpg", "b b_压缩.jpg"}));
}

TEST_F(DropHandlingTest, StatusPicturesInOrderWithTheDoneOneShownForItsTime) {
  CopySample("colour-jpeg.jpg", in_ / "x.jpg");
  Drop((in_ / "x.jpg").string());
  // Drop returns with Done just shown. Events keep running until Done is replaced, so the drag
  // hint that follows is recorded too.
  presenter_.RunUntil([this] { return StatusNames().back() != "Done"; });

  const auto& shown = presenter_.statuses;
  EXPECT_EQ(StatusNames(), (Names{"DragHint", "Progress 0/1", "Progress 1/1", "Done", "DragHint"}));
  // The last two entries are Done and the drag hint; the gap between them must be at least 1500
  // ms.
  EXPECT_GE(shown.back().time - shown[shown.size() - 2].time, std::chrono::milliseconds(1500));
}

TEST_F(DropHandlingTest, AlwaysOnTopIsOffWhileTheBrowserIsOpen) {
  // MainWindow starts topmost. A drop of a file that does not exist still opens the browser, which
  // records MainWindow as not topmost; topmost is back afterwards.
  ASSERT_TRUE(platform::IsWindowTopmost(main_));
  Drop((in_ / "missing.jpg").string());
  ASSERT_EQ(browser_.asked.size(), 1u);
  EXPECT_FALSE(browser_.asked[0].mainWindowOnTop);
  EXPECT_TRUE(platform::IsWindowTopmost(main_));
}

TEST_F(DropHandlingTest, CancelConvertsNothingAndLeavesTheDragHint) {
  CopySample("colour-jpeg.jpg", in_ / "x.jpg");
  // An empty answer stands for a cancelled dialog: nothing is written, and no progress picture is
  // ever recorded after the initial drag hint.
  browser_.answer = "";

  Drop((in_ / "x.jpg").string());

  EXPECT_EQ(FilesIn(out_), Names{});
  EXPECT_EQ(FilesIn(in_), Names{"x.jpg"});
  EXPECT_EQ(StatusNames(), Names{"DragHint"});
  EXPECT_TRUE(platform::IsWindowTopmost(main_));
}

TEST_F(DropHandlingTest, BadDropsConvertWhatTheyCan) {
  // The name starts with '-' and holds a line break and non-ASCII letters.
  CopySample("colour-jpeg.jpg", in_ / "-x\ny 照片.jpg");
  std::vector<std::string> gone;
  // 10000 paths that do not exist, joined into one drop text, to check a drop of that size.
  for (int i = 0; i < 10000; ++i)
    gone.push_back((in_ / ("gone-" + std::to_string(i) + ".jpg")).string());
  const std::string many = app::DroppedText(gone);
  const std::string drops[] = {
      (in_ / "gone.jpg").string(),
      (in_ / "gone-folder").string(),
      many,
      (in_ / "-x\ny 照片.jpg").string(),
  };
  // Each Drop waits for its batch to end before the next, and only the last drop holds a real
  // picture.
  for (const std::string& drop : drops) Drop(drop);

  EXPECT_EQ(FilesIn(out_), Names{"-x\ny 照片_压缩.jpg"});
  EXPECT_EQ(StatusNames().back(), "Done") << "the last drop converted all it held";
  // Done still gives way to the drag hint after earlier drops that converted nothing.
  presenter_.RunUntil([this] { return StatusNames().back() != "Done"; });
  EXPECT_EQ(StatusNames().back(), "DragHint");
}

// Names with line breaks and bytes that are not UTF-8 stay whole from the drop to the output.
TEST_F(DropHandlingTest, AwkwardNamesAreConvertedWhole) {
  // CR LF, a bare LF, and a byte that is not valid UTF-8 on its own.
  const Names names = {"cr\r\nlf.jpg", "lf\n.jpg", "caf\xE9.jpg"};
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    CopySample("colour-jpeg.jpg", in_ / name);
    paths.push_back((in_ / name).string());
  }
  Drop(app::DroppedText(paths));
  // The expected names are in FilesIn's byte order: "caf…" sorts before "cr…" because 'a' comes
  // before 'r'.
  EXPECT_EQ(FilesIn(out_), (Names{"caf\xE9_压缩.jpg", "cr\r\nlf_压缩.jpg", "lf\n_压缩.jpg"}));
  EXPECT_EQ(StatusNames().back(), "Done");
}

// A drop while the folder is being chosen, and drops and hand-overs during the batch, wait; each
// waiting drop keeps its meaning (a folder alone is walked) and all are converted together once
// the batch has ended, into a folder chosen for them.
TEST_F(DropHandlingTest, DropsDuringADropWaitAndAreConvertedAfterIt) {
  // Eight TIFFs keep the first batch running while the later drops and the hand-over arrive.
  for (int i = 0; i < 8; ++i) CopySample("colour-tiff.tiff", in_ / (std::to_string(i) + ".tiff"));
  const fs::path later = home_.Path() / "later";
  fs::create_directory(later);
  CopySample("colour-jpeg.jpg", later / "dropped.jpg");
  CopySample("palette-png.png", later / "handed.png");
  fs::create_directory(later / "folder");
  CopySample("colour-bmp.bmp", later / "folder" / "walked.bmp");
  const fs::path laterOut = home_.Path() / "later out";
  fs::create_directory(laterOut);
  bool droppedWhileOpen = false;
  // Acts only in the first dialog, dropping dropped.jpg while it is open. std::exchange lets the
  // second dialog, for the waiting items, pass untouched.
  browser_.whileOpen = [&] {
    if (std::exchange(droppedWhileOpen, true)) return;
    presenter_.Drop(main_, (later / "dropped.jpg").string());
  };

  presenter_.Drop(main_, in_.string());
  ASSERT_TRUE(app::BatchRunning());
  // The drop made during the dialog waits: progress shows 0 of 8 with 1 waiting.
  EXPECT_EQ(StatusNames().back(), "Progress 0/8 +1");
  // During a batch the hand-over is answered with nullopt and its path joins the waiting items, as
  // the +3 below shows.
  ASSERT_EQ(app::TakeHandedOverPaths({(later / "handed.png").string()}), std::nullopt);
  // A folder dropped alone while waiting is still walked later: walked.bmp turns up in the later
  // output.
  presenter_.Drop(main_, (later / "folder").string());
  EXPECT_EQ(StatusNames().back(), "Progress 0/8 +3");
  // Changed only now, after the first dialog has answered out/, so only the dialog for the waiting
  // items gets this folder.
  browser_.answer = laterOut.string();
  // Waits until the second dialog has been asked and the second batch has ended.
  presenter_.RunUntil([&] { return browser_.asked.size() == 2 && !app::BatchRunning(); });

  EXPECT_EQ(FilesIn(out_).size(), 8u);
  EXPECT_EQ(FilesIn(laterOut), (Names{"dropped_压缩.jpg", "handed_压缩.jpg", "walked_压缩.jpg"}));
  EXPECT_EQ(StatusNames().back(), "Done");
  // The presenter must report no abandoned loops after both batches.
  EXPECT_EQ(presenter_.AbandonedLoops(), 0);
}

// What a drop did not convert is not lost behind the folder dialog of the drop that waited for
// it: the outcome at the end lists it, whether the waiting drop converts or its dialog is
// cancelled; the second batch's own report lines do not repeat the first's.
TEST_F(DropHandlingTest, WhatADropDidNotConvertOutlivesTheDropThatWaited) {
  CopySample("colour-jpeg.jpg", in_ / "good.jpg");
  // Two bytes, 'n' and 'o', so broken.jpg cannot be converted.
  dropshrink::testing::WriteBytes((in_ / "broken.jpg").string(), {'n', 'o'});
  CopySample("palette-png.png", home_.Path() / "later.png");
  const fs::path laterOut = home_.Path() / "later out";
  fs::create_directory(laterOut);
  // Both passes use the same files. In the cancelled pass, later out still holds later_压缩.jpg from
  // the first pass, so the last check there holds without a new conversion.
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "the waiting drop's dialog cancelled" : "the waiting drop converted");
    // browser_.asked grows across both passes, so each pass counts from its own start.
    const std::size_t asked = browser_.asked.size();
    browser_.answer = out_.string();
    ::testing::internal::CaptureStderr();
    presenter_.Drop(main_, in_.string());
    ASSERT_TRUE(app::BatchRunning());
    presenter_.Drop(main_, (home_.Path() / "later.png").string());
    // The first dialog answered out/ inside the drop above; only the waiting drop's dialog sees
    // this answer.
    browser_.answer = cancelled ? "" : laterOut.string();
    presenter_.RunUntil([&] { return browser_.asked.size() == asked + 2 && !app::BatchRunning(); });
    const std::string said = ::testing::internal::GetCapturedStderr();

    // Only broken.jpg is listed, even though a second batch ran after the one that failed it.
    const auto& notConverted = app::Objects().drops.NotConverted();
    ASSERT_EQ(notConverted.size(), 1u);
    EXPECT_EQ(notConverted[0].source, (in_ / "broken.jpg").string());
    EXPECT_EQ(StatusNames().back(), "other") << "the outcome, not the drag hint";
    // good.jpg is always saved, plus later.png when the waiting drop's dialog is not cancelled: 2
    // or 1.
    EXPECT_EQ(app::Objects().drops.Saved().pictures, cancelled ? 1u : 2u);
    // find equals rfind only when broken.jpg occurs at most once in this pass's standard error, so
    // the second batch does not print it again.
    EXPECT_EQ(said.find("broken.jpg"), said.rfind("broken.jpg")) << said;
    EXPECT_EQ(FilesIn(laterOut), Names{"later_压缩.jpg"});
  }
}

// Escape stops the batch and lets the waiting items go: the outcome counts them as not started.
TEST_F(DropHandlingTest, EscapeStopsTheBatchAndTheWaitingItemsAreNotStarted) {
  // Forty TIFFs leave pictures unconverted when Escape arrives.
  for (int i = 0; i < 40; ++i) CopySample("colour-tiff.tiff", in_ / (std::to_string(i) + ".tiff"));
  CopySample("colour-jpeg.jpg", home_.Path() / "late.jpg");
  presenter_.Drop(main_, in_.string());
  // late.jpg waits behind the running batch. Escape has to let it go without ever opening a second
  // dialog for it.
  presenter_.Drop(main_, (home_.Path() / "late.jpg").string());
  ::testing::internal::CaptureStderr();
  // Escape is delivered straight to MainWindow as a key-down message.
  platform::SendMessage(main_, platform::kMessageKeyDown, platform::kKeyEscape, 0);
  FinishBatch();
  const std::string said = ::testing::internal::GetCapturedStderr();

  EXPECT_LT(FilesIn(out_).size(), 40u);
  EXPECT_EQ(browser_.asked.size(), 1u) << "nothing waits any more";
  EXPECT_NE(said.find("1 waiting item(s) not started"), std::string::npos) << said;
  const auto& notConverted = app::Objects().drops.NotConverted();
  ASSERT_FALSE(notConverted.empty());
  EXPECT_EQ(notConverted.back().source, (home_.Path() / "late.jpg").string());
  EXPECT_EQ(notConverted.back().reason, "not started, the batch was stopped");
  // Escape ends the batch, not the window.
  EXPECT_TRUE(platform::IsWindow(main_));
}

}  // namespace
}  // namespace apptest
