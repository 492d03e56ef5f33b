// What the window says when a drop's batch ends, and what it does while the batch runs: the
// outcome shown, the list of what was not converted, standard error, refused drops, X, and the
// folder the browser starts in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "app/Application.h"
#include "app/DropFlow.h"
#include "app/OpenWith.h"
#include "platform/window/WindowHost.h"
#include "tests/support/Files.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Points passed to presenter_.Click on MainWindow: kResultsArea is where the outcome takes clicks,
// and kCloseArea is the X.
constexpr platform::Point kResultsArea{200, 60};
constexpr platform::Point kCloseArea{379, 10};

class DropOutcomeTest : public AppTest {
 protected:
  DropOutcomeTest() {
    fs::create_directory(in_);
    fs::create_directory(out_);
    browser_.answer = out_.string();
  }

  // A copy of the JPEG sample cut in half.
  void CutJpeg(const fs::path& to) {
    CopySample("colour-jpeg.jpg", to);
    std::vector<unsigned char> bytes = dropshrink::testing::ReadBytes(to.string());
    // Keeps the first half of the bytes, so the file starts as a JPEG but ends early; conversion
    // reports truncated JPEG data.
    bytes.resize(bytes.size() / 2);
    dropshrink::testing::WriteBytes(to.string(), bytes);
  }

  bool AcceptsDrops() const {
    return (platform::GetWindowStyle(main_, platform::StyleField::ExStyle) &
            platform::kExStyleAcceptFiles) != 0;
  }

  const fs::path in_ = home_.Path() / "in";
  const fs::path out_ = home_.Path() / "out";
};

TEST_F(DropOutcomeTest, FailuresAreShownListedOnClickAndPrinted) {
  CopySample("colour-jpeg.jpg", in_ / "a.jpg");
  CopySample("colour-bmp.bmp", in_ / "b.bmp");
  CutJpeg(in_ / "cut.jpg");
  std::ofstream(in_ / "notes.txt") << "not a picture";

  ::testing::internal::CaptureStderr();
  Drop(in_.string());
  const std::string errors = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(FilesIn(out_), (Names{"a_压缩.jpg", "b_压缩.jpg"}));
  EXPECT_NE(StatusNames().back(), "Done");
  EXPECT_NE(StatusNames().back(), "DragHint");
  // Each failure line reads: source -> intended output: kind (reason).
  EXPECT_NE(errors.find((in_ / "cut.jpg").string() + " -> " + (out_ / "cut_压缩.jpg").string() +
                        ": SourceUnreadable (truncated JPEG data)"),
            std::string::npos)
      << errors;
  // The folder's other files are ignored, as the command line ignores them in a folder.
  EXPECT_EQ(errors.find("notes.txt"), std::string::npos) << errors;
  // The leading newline makes it match only at the start of a line. notes.txt, ignored in the
  // folder, is not counted as skipped.
  EXPECT_NE(errors.find("\n2 converted, 1 failed, 0 skipped; "), std::string::npos)
      << "the command line's summary line: " << errors;

  // Nothing is listed until the outcome area is clicked.
  ASSERT_TRUE(lists_.shown.empty());
  presenter_.Click(main_, kResultsArea);
  ASSERT_EQ(lists_.shown.size(), 1u);
  EXPECT_EQ(lists_.shown[0].lines, Names{(in_ / "cut.jpg").string() + ": truncated JPEG data"});
  // cells holds one row per failure, and tips carry the full path of each row.
  EXPECT_EQ(lists_.shown[0].cells[0], (Names{"cut.jpg", "truncated JPEG data", in_.string()}))
      << "name and reason first, the folder after them";
  EXPECT_EQ(lists_.shown[0].tips[0], (in_ / "cut.jpg").string());
  EXPECT_EQ(StatusNames().back(), "DragHint") << "a click takes the outcome away";

  // Once the outcome is gone, the same point opens no list; the press goes to the system as a
  // window move instead.
  presenter_.Click(main_, kResultsArea);
  EXPECT_EQ(lists_.shown.size(), 1u) << "the area takes clicks only while the outcome shows";
  EXPECT_EQ(presenter_.SystemMoves().back(), main_) << "there a press moves the window again";

  EXPECT_TRUE(lists_.open);
  ::testing::internal::CaptureStderr();
  // This drop's standard error is captured only to keep it out of the test log.
  Drop(in_.string());
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(lists_.open) << "the next drop closes the list of the one before";
}

TEST_F(DropOutcomeTest, OutcomeOfEachKindOfDrop) {
  const struct {
    const char* name;
    std::vector<const char*> files;
    const char* status;
    // Lines the clicked list must hold; 0 means the click opens no list.
    std::size_t listed;
    // Where nothing can be converted, no destination is asked for.
    bool asked;
    // When set, a folder of this name holding a JPEG is made inside the case's folder.
    const char* subfolder = nullptr;
  } cases[] = {
      {"every picture converted", {"a.jpg"}, "Done", 0, true},
      // Named once, as the folder, not file by file.
      {"nothing to convert", {"a.txt", "b.gif", "c.psd"}, "other", 1, false},
      {"an empty folder", {}, "other", 1, false},
      {"subfolders only", {}, "other", 1, false, "inner"},
      {"the later of two pictures with one output name", {"a.jpg", "a.png"}, "other", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder under in/, named after the case, so the listed paths tell the
    // cases apart.
    const fs::path folder = in_ / c.name;
    fs::create_directory(folder);
    if (c.subfolder != nullptr) {
      fs::create_directory(folder / c.subfolder);
      CopySample("colour-jpeg.jpg", folder / c.subfolder / "deeper.jpg");
    }
    for (const char* file : c.files) {
      CopySample(std::string(file).ends_with(".png") ? "palette-png.png" : "colour-jpeg.jpg",
                 folder / file);
    }
    // Counts taken before the drop, so each case checks only what it added.
    const std::size_t listsBefore = lists_.shown.size();
    const std::size_t askedBefore = browser_.asked.size();
    ::testing::internal::CaptureStderr();
    Drop(folder.string());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(StatusNames().back(), c.status);
    EXPECT_EQ(browser_.asked.size(), askedBefore + (c.asked ? 1 : 0));
    // Clicked in every case; after Done the area takes no click, so no list appears.
    presenter_.Click(main_, kResultsArea);
    if (c.listed == 0) {
      EXPECT_EQ(lists_.shown.size(), listsBefore);
    } else {
      ASSERT_EQ(lists_.shown.size(), listsBefore + 1);
      EXPECT_EQ(lists_.shown.back().lines.size(), c.listed);
    }
  }
  // The four failing cases each add one list, in order, so size - 4 is "nothing to convert", size
  // - 3 "an empty folder", size - 2 "subfolders only" and the last is the replaced output.
  EXPECT_EQ(lists_.shown[lists_.shown.size() - 4].lines,
            Names{(in_ / "nothing to convert").string() + ": no pictures in the folder"});
  EXPECT_EQ(lists_.shown[lists_.shown.size() - 2].lines,
            Names{(in_ / "subfolders only").string() +
                  ": only subfolders in the folder: subfolders are not searched"});
  // a.png comes after a.jpg in the folder's order: its output is the one kept.
  EXPECT_EQ(lists_.shown.back().lines,
            Names{(in_ / "the later of two pictures with one output name" / "a.jpg").string() +
                  ": its output was replaced by that of " +
                  (in_ / "the later of two pictures with one output name" / "a.png").string()});
}

// Files dropped by name that are no pictures are listed with their reason.
TEST_F(DropOutcomeTest, AFileDroppedByNameThatIsNoPictureIsListed) {
  CopySample("colour-jpeg.jpg", in_ / "a.jpg");
  std::ofstream(in_ / "notes.txt") << "not a picture";
  ::testing::internal::CaptureStderr();
  Drop(app::DroppedText({(in_ / "a.jpg").string(), (in_ / "notes.txt").string()}));
  const std::string errors = ::testing::internal::GetCapturedStderr();
  // A file named in the drop that is no picture is reported as skipped, unlike one found in a
  // walked folder, which is ignored.
  EXPECT_NE(errors.find((in_ / "notes.txt").string() + ": Skipped (not a picture name"),
            std::string::npos)
      << errors;
  presenter_.Click(main_, kResultsArea);
  ASSERT_EQ(lists_.shown.size(), 1u);
  // One row: the name, the reason with every accepted extension, then the folder.
  const Names expected = {
      "notes.txt",
      "not a picture name: it ends in none of .jpg .jpeg .bmp .dng .cr2 .cr3 "
      ".crw .nef .nrw .arw .srf .sr2 .raf .orf .rw2 .pef .srw .x3f .3fr .iiq "
      ".erf .mos .mrw .kdc .dcr .raw .rwl .tif .tiff .png .pcx .pcd .heic .heif "
      ".avif .webp .jxl",
      in_.string()};
  EXPECT_EQ(lists_.shown[0].cells, std::vector<Names>{expected});
}

// Two pictures of a drop write one output: the summary counts the one on disk, as the window does.
TEST_F(DropOutcomeTest, TheSummaryCountsWhatIsOnDisk) {
  CopySample("colour-jpeg.jpg", in_ / "a.jpg");
  CopySample("palette-png.png", in_ / "a.png");
  ::testing::internal::CaptureStderr();
  Drop(in_.string());
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(FilesIn(out_), Names{"a_压缩.jpg"});
  // Sizes come from disk: "bytes before" is a.png's size, the source whose output was kept, and
  // "bytes after" is the one output's size.
  const std::string summary = "1 converted, 1 replaced, 0 failed, 0 skipped; " +
                              std::to_string(fs::file_size(in_ / "a.png")) + " bytes before, " +
                              std::to_string(fs::file_size(out_ / "a_压缩.jpg")) + " bytes after\n";
  EXPECT_NE(errors.find(summary), std::string::npos) << summary << "in:\n" << errors;
}

TEST_F(DropOutcomeTest, AFolderDroppedTwiceIntoItselfIsNotShrunkTwice) {
  CopySample("colour-jpeg.jpg", in_ / "one.jpg");
  // The output folder is the dropped folder itself.
  browser_.answer = in_.string();
  Drop(in_.string());
  // Waits for the drag hint, so the second drop starts from the idle window.
  presenter_.RunUntil([this] { return StatusNames().back() == "DragHint"; });
  // The second walk finds one_压缩.jpg in in/; it must be left out and the outcome still be Done.
  Drop(in_.string());
  EXPECT_EQ(FilesIn(in_), (Names{"one.jpg", "one_压缩.jpg"}));
  EXPECT_EQ(StatusNames().back(), "Done") << "the output was left out, not counted as a failure";
}

// The user-interface thread is free during a batch: Help opens and closes, and the batch goes on
// meanwhile; "-" minimises.
TEST_F(DropOutcomeTest, HelpAndMinimiseWorkDuringABatch) {
  for (int i = 0; i < 8; ++i) CopySample("colour-tiff.tiff", in_ / (std::to_string(i) + ".tiff"));
  presenter_.Drop(main_, in_.string());
  ASSERT_TRUE(app::BatchRunning());

  bool helpShown = false;
  // Runs while Help is up after the click below. It records whether Help was composed, lets the
  // batch finish, then clicks Help's close point.
  presenter_.Script([&] {
    const platform::WindowHandle help = platform::GetLoadedWindow("HelpWindow");
    helpShown = presenter_.LastPicture(help) != nullptr;
    // The batch's progress reaches the window while Help is up.
    presenter_.RunUntil([] { return !app::BatchRunning(); });
    presenter_.Click(help, {215, 70});
  });
  // {40, 10} on MainWindow opens Help; by the time Click returns, the scripted steps have closed
  // it again.
  presenter_.Click(main_, {40, 10});
  EXPECT_TRUE(helpShown);
  EXPECT_FALSE(platform::IsWindow(platform::GetLoadedWindow("HelpWindow")));
  EXPECT_FALSE(app::BatchRunning());
  EXPECT_EQ(FilesIn(out_).size(), 8u);
  EXPECT_EQ(StatusNames().back(), "Done");

  presenter_.Drop(main_, in_.string());
  // {357, 10} minimises; the second batch keeps running while the window is minimised.
  presenter_.Click(main_, {357, 10});
  EXPECT_NE(
      platform::GetWindowStyle(main_, platform::StyleField::Style) & platform::kStyleMinimized, 0u);
  FinishBatch();
  EXPECT_EQ(presenter_.AbandonedLoops(), 0);
}

TEST_F(DropOutcomeTest, XStopsTheBatchAndLeavesOnlyCompleteOutputs) {
  for (int i = 0; i < 40; ++i) CopySample("colour-tiff.tiff", in_ / (std::to_string(i) + ".tiff"));
  presenter_.Drop(main_, in_.string());
  ASSERT_TRUE(app::BatchRunning());
  // A click on X while the batch runs. RunMessageLoop then returns once MainWindow is gone and the
  // exit routine has waited for the batch.
  presenter_.Click(main_, kCloseArea);
  platform::RunMessageLoop();

  EXPECT_FALSE(platform::IsWindow(main_));
  EXPECT_FALSE(app::BatchRunning()) << "the exit routine waited for the batch";
  EXPECT_LT(FilesIn(out_).size(), 40u) << "no picture was started after X";
  // Every file left must carry the output suffix and end with the JPEG end marker FF D9, so no
  // output was cut off mid-write.
  for (const std::string& name : FilesIn(out_)) {
    EXPECT_TRUE(name.ends_with("_压缩.jpg")) << "no partial file: " << name;
    const auto bytes = dropshrink::testing::ReadBytes((out_ / name).string());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
    EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
  }
  EXPECT_EQ(FilesIn(home_.Path()), Names{}) << "no temporary file is left";
}

// What the window holds of its drops ends with it: a life that ended with a drop waiting for its
// batch leaves the next life in the same process as fresh as the first.
TEST_F(DropOutcomeTest, NothingOfOneWindowsLifeReachesTheNext) {
  for (int i = 0; i < 8; ++i) CopySample("colour-tiff.tiff", in_ / (std::to_string(i) + ".tiff"));
  CopySample("colour-jpeg.jpg", home_.Path() / "handed.jpg");
  CopySample("colour-jpeg.jpg", home_.Path() / "refused.jpg");
  CopySample("colour-jpeg.jpg", home_.Path() / "next.jpg");

  // The hand-over waits for the event loop, which never runs again in this life.
  ASSERT_EQ(app::TakeHandedOverPaths({(home_.Path() / "handed.jpg").string()}), std::nullopt);
  presenter_.Drop(main_, in_.string());
  ASSERT_TRUE(app::BatchRunning());
  ::testing::internal::CaptureStderr();
  // refused.jpg arrives during the batch and waits; its standard error is captured only to keep it
  // out of the log.
  presenter_.Drop(main_, (home_.Path() / "refused.jpg").string());
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(StatusNames().back().ends_with(" +1")) << StatusNames().back();
  presenter_.Click(main_, kCloseArea);
  platform::RunMessageLoop();
  ASSERT_FALSE(app::BatchRunning());

  // A second life in the same process, with the same fixture, HOME and bindings.
  main_ = app::StartApplication();
  const fs::path nextOut = home_.Path() / "next out";
  fs::create_directory(nextOut);
  browser_.answer = nextOut.string();
  const std::size_t statusesBefore = presenter_.statuses.size();
  // In an idle life the hand-over is also answered with nullopt; it is converted once the event
  // loop runs.
  EXPECT_EQ(app::TakeHandedOverPaths({(home_.Path() / "next.jpg").string()}), std::nullopt)
      << "nothing is under way in this life";
  presenter_.RunUntil([&] { return FilesIn(nextOut).size() == 1 && !app::BatchRunning(); });

  EXPECT_EQ(FilesIn(nextOut), Names{"next_压缩.jpg"}) << "the earlier life's paths stay behind";
  const Names statuses = StatusNames();
  ASSERT_GT(statuses.size(), statusesBefore);
  // The first status of this life is 0/1 with no +N, so nothing from the earlier life was waiting.
  EXPECT_EQ(statuses[statusesBefore], "Progress 0/1") << "no drop waited in this life";
}

TEST_F(DropOutcomeTest, TheBrowserStartsWhereTheUserLastSaved) {
  CopySample("colour-jpeg.jpg", in_ / "a.jpg");
  const std::string desktop = (home_.Path() / "Desktop").string() + "/";
  Drop((in_ / "a.jpg").string());
  // The second dialog starts in out/, where the first drop saved.
  Drop((in_ / "a.jpg").string());
  // With out/ removed, the remembered folder no longer exists, so the third dialog falls back to
  // the Desktop.
  fs::remove_all(out_);
  Drop((in_ / "a.jpg").string());

  ASSERT_EQ(browser_.asked.size(), 3u);
  EXPECT_EQ(browser_.asked[0].initialSelection, desktop) << "the first time";
  EXPECT_EQ(browser_.asked[1].initialSelection, out_.string() + "/");
  EXPECT_EQ(browser_.asked[2].initialSelection, desktop) << "the last folder is gone";
}

}  // namespace
}  // namespace apptest
