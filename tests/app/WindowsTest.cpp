// MainWindow and HelpWindow headless: what they show and what their click areas do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "app/OpenWith.h"
#include "app/StatusView.h"
#include "app/WindowObjects.h"
#include "platform/window/ImageOwners.h"
#include "platform/window/Imaging.h"
#include "platform/window/WindowHost.h"
#include "resources/Pictures.h"
#include "skin/ImageLoading.h"

namespace apptest {
namespace {

// Points inside MainWindow's help, minimise and close labels. kHelpOkArea lies inside HelpWindow.
constexpr platform::Point kHelpArea{40, 10};
constexpr platform::Point kMinimizeArea{357, 10};
constexpr platform::Point kCloseArea{379, 10};
constexpr platform::Point kHelpOkArea{215, 70};

platform::WindowHandle HelpWindow() {
  // The tests treat a zero handle as no help window being open.
  return platform::GetLoadedWindow("HelpWindow");
}

using WindowsTest = AppTest;

TEST_F(WindowsTest, MainWindowShowsTheStretchedSkinUnderTheDragHint) {
  // MainWindow is 400 by 100 at (50, 50), stays on top, and accepts dropped files.
  ASSERT_EQ(platform::GetWindowRect(main_), (platform::Rect{50, 50, 450, 150}));
  EXPECT_TRUE(platform::IsWindowTopmost(main_));
  EXPECT_NE(platform::GetWindowStyle(main_, platform::StyleField::ExStyle) &
                platform::kExStyleAcceptFiles,
            0u);

  // The skin is stretched to 400x100 and the drag hint is drawn over it. The block ends so the
  // graphics and the loaded pictures are released before the result is read.
  platform::OwnedImage expected(platform::CreateBitmap(400, 100).image);
  {
    platform::OwnedImage skin(skin::LoadImageFromBytes(resources::SkinPicture()));
    platform::OwnedImage hint(skin::LoadImageFromBytes(resources::DragHintPicture()));
    platform::OwnedGraphics graphics(platform::GetImageGraphics(expected.Get()).graphics);
    platform::DrawImageRect(graphics.Get(), skin.Get(), 0, 0, 400, 100);
    platform::DrawImageRect(graphics.Get(), hint.Get(), 0, 0, 400, 100);
  }
  const platform::Picture* shown = presenter_.LastPicture(main_);
  ASSERT_NE(shown, nullptr);
  const platform::Picture want = platform::ReadPicture(expected.Get()).value();
  ASSERT_EQ(shown->width, 400);
  ASSERT_EQ(shown->height, 100);
  // The shown picture must match pixel for pixel, not just within a tolerance.
  EXPECT_TRUE(shown->pixels == want.pixels);
}

TEST_F(WindowsTest, CloseAreaEndsTheProgram) {
  // The window goes at once. The message loop run afterwards must end without an abandoned loop,
  // with the window objects gone.
  presenter_.Click(main_, kCloseArea);
  EXPECT_FALSE(platform::IsWindow(main_));
  platform::RunMessageLoop();
  EXPECT_EQ(presenter_.AbandonedLoops(), 0);
  EXPECT_FALSE(app::WindowObjectsAlive()) << "the exit routine ran";
}

TEST_F(WindowsTest, MinimizeAreaMinimizes) {
  presenter_.Click(main_, kMinimizeArea);
  EXPECT_NE(
      platform::GetWindowStyle(main_, platform::StyleField::Style) & platform::kStyleMinimized, 0u);
  EXPECT_TRUE(platform::IsWindow(main_));
}

TEST_F(WindowsTest, APressOutsideTheLabelsMovesTheWindow) {
  // Only the press outside the labels starts a system move, so the list holds main_ exactly once.
  presenter_.Press(main_, {200, 60});
  presenter_.Press(main_, kCloseArea);
  EXPECT_EQ(presenter_.SystemMoves(), std::vector<platform::WindowHandle>{main_});
}

TEST_F(WindowsTest, HelpOpensModallyTwiceInARowAndItsOkAreaClosesIt) {
  // Two rounds check that the help opens again after its OK area closed it.
  for (int round = 0; round < 2; ++round) {
    platform::WindowHandle help = 0;
    // The scripted steps are queued before the click because that click opens the help modally.
    // They run while it is open.
    presenter_.Script([&] {
      help = HelpWindow();
      ASSERT_NE(help, 0u);
      EXPECT_EQ(app::Objects().helpSkin.GetHandle(), help);
      // The help sits 8 pixels below MainWindow's bottom edge at 150, at the same left edge.
      EXPECT_EQ(platform::GetWindowRect(help), (platform::Rect{50, 158, 511, 258}))
          << "under MainWindow";
      const platform::Picture* shown = presenter_.LastPicture(help);
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->width, 461);
      EXPECT_EQ(shown->height, 100);
      // MainWindow gives up topmost while the help is open and gets it back once the help closes.
      EXPECT_FALSE(platform::IsWindowTopmost(main_));
      // MainWindow takes no clicks while the help is open.
      presenter_.Click(main_, kCloseArea);
      EXPECT_TRUE(platform::IsWindow(main_));
    });
    presenter_.Script([&] { presenter_.Click(help, kHelpOkArea); });

    presenter_.Click(main_, kHelpArea);

    EXPECT_EQ(presenter_.AbandonedLoops(), 0) << "round " << round;
    EXPECT_FALSE(platform::IsWindow(help));
    EXPECT_TRUE(platform::IsWindowTopmost(main_));
  }
}

TEST_F(WindowsTest, HelpClosedOtherwiseLeavesMainWindowNotOnTop) {
  // Closing the help without its OK area leaves MainWindow not on top, but clicks still reach it
  // afterwards.
  presenter_.Script([] { platform::DestroyWindow(HelpWindow()); });
  presenter_.Click(main_, kHelpArea);
  EXPECT_EQ(presenter_.AbandonedLoops(), 0);
  EXPECT_EQ(HelpWindow(), 0u);
  EXPECT_FALSE(platform::IsWindowTopmost(main_));
  presenter_.Click(main_, kCloseArea);
  EXPECT_FALSE(platform::IsWindow(main_)) << "clicks work again once the help is gone";
}

TEST_F(WindowsTest, EscapeClosesHelpAsItsOkAreaDoes) {
  platform::WindowHandle help = 0;
  presenter_.Script([&] {
    help = HelpWindow();
    // Other keys, and Escape on the window the help blocks, do nothing.
    platform::SendMessage(help, platform::kMessageKeyDown, 'A', 0);
    platform::SendMessage(main_, platform::kMessageKeyDown, platform::kKeyEscape, 0);
    EXPECT_TRUE(platform::IsWindow(help));
    EXPECT_FALSE(platform::IsWindowTopmost(main_));
  });
  presenter_.Script(
      [&] { platform::SendMessage(help, platform::kMessageKeyDown, platform::kKeyEscape, 0); });

  presenter_.Click(main_, kHelpArea);

  EXPECT_EQ(presenter_.AbandonedLoops(), 0);
  EXPECT_FALSE(platform::IsWindow(help));
  EXPECT_TRUE(platform::IsWindowTopmost(main_));
  // Run after the help has closed, so MainWindow itself receives the Escape.
  platform::SendMessage(main_, platform::kMessageKeyDown, platform::kKeyEscape, 0);
  EXPECT_TRUE(platform::IsWindow(main_)) << "Escape does not close MainWindow";
}

// Every opening loads the help picture anew; closing the help frees it, while MainWindow's
// pictures stay for its compositions.
TEST_F(WindowsTest, OpeningHelpAHundredTimesLeavesNoImageBehind) {
  // Counted before the loop, the image total must be the same after 100 openings, which alternate
  // Escape and the OK area.
  const std::size_t images = platform::CountImages();
  for (int round = 0; round < 100; ++round) {
    presenter_.Script([this, round] {
      if (round % 2 == 0) {
        platform::SendMessage(HelpWindow(), platform::kMessageKeyDown, platform::kKeyEscape, 0);
      } else {
        presenter_.Click(HelpWindow(), kHelpOkArea);
      }
    });
    presenter_.Click(main_, kHelpArea);
  }
  EXPECT_EQ(presenter_.AbandonedLoops(), 0);
  EXPECT_EQ(platform::CountImages(), images);
  const platform::Picture before = *presenter_.LastPicture(main_);
  // Recomposing from MainWindow's kept pictures must give the same pixels, so none of them was
  // freed along with the help.
  app::Objects().mainSkin.Refresh();
  EXPECT_TRUE(presenter_.LastPicture(main_)->pixels == before.pixels);
}

void Key(platform::WindowHandle window, std::uintptr_t key) {
  platform::SendMessage(window, platform::kMessageKeyDown, key, 0);
}

TEST_F(WindowsTest, F1OpensHelpAndReturnOrSpaceClosesIt) {
  // The same round is run for each of the two closing keys.
  for (const std::uintptr_t closing : {platform::kKeyReturn, platform::kKeySpace}) {
    platform::WindowHandle help = 0;
    presenter_.Script([&] {
      help = HelpWindow();
      ASSERT_NE(help, 0u);
      // MainWindow's keys wait while the help is open: no second help on top of the first.
      Key(main_, platform::kKeyF1);
      EXPECT_EQ(HelpWindow(), help);
      Key(help, platform::kKeyF1);
      Key(help, 'A');
      EXPECT_TRUE(platform::IsWindow(help));
    });
    presenter_.Script([&] { Key(help, closing); });

    Key(main_, platform::kKeyF1);

    EXPECT_EQ(presenter_.AbandonedLoops(), 0);
    EXPECT_NE(help, 0u) << "F1 opened no help";
    EXPECT_FALSE(platform::IsWindow(help)) << "key " << closing;
    EXPECT_TRUE(platform::IsWindowTopmost(main_));
  }
}

// The list of what was not converted is reached by Return or Space as by a click, and only while
// the outcome that offers it is shown; what the drop saved stays on the window meanwhile.
TEST_F(WindowsTest, ReturnOrSpaceOpensTheListOfWhatWasNotConverted) {
  // The browser answers with the out folder. The drop holds one JPEG and one text file, so one
  // file converts and one is not converted.
  const std::filesystem::path in = home_.Path() / "in";
  const std::filesystem::path out = home_.Path() / "out";
  std::filesystem::create_directory(in);
  std::filesystem::create_directory(out);
  browser_.answer = out.string();
  CopySample("colour-jpeg.jpg", in / "a.jpg");
  std::ofstream(in / "notes.txt") << "not a picture";
  const std::string dropped =
      app::DroppedText({(in / "a.jpg").string(), (in / "notes.txt").string()});

  for (const std::uintptr_t key : {platform::kKeyReturn, platform::kKeySpace}) {
    // Before any drop outcome is shown, the key opens no list.
    Key(main_, key);
    ASSERT_TRUE(lists_.shown.empty()) << "no outcome shown yet, key " << key;
    // Removes the first round's output, so each round's drop starts from the same out folder.
    std::filesystem::remove(out / "a_压缩.jpg");
    ::testing::internal::CaptureStderr();
    Drop(dropped);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(StatusNames().back(), "other") << "the outcome of a drop with a file not converted";

    // The key opens a list with one line, for the unconverted text file, and the status goes back
    // to DragHint.
    Key(main_, key);
    ASSERT_EQ(lists_.shown.size(), 1u) << "key " << key;
    EXPECT_EQ(lists_.shown[0].lines.size(), 1u);
    EXPECT_EQ(StatusNames().back(), "DragHint");
    const platform::Picture shown = *presenter_.LastPicture(main_);
    // The plain drag hint differs from what was shown, so the shown picture still carried the
    // drop's sizes line.
    app::ShowStatus(resources::DragHintPicture());
    EXPECT_FALSE(presenter_.LastPicture(main_)->pixels == shown.pixels)
        << "the sizes line went with the outcome";

    // Once the outcome has been replaced, the key opens no further list.
    Key(main_, key);
    EXPECT_EQ(lists_.shown.size(), 1u) << "the outcome is gone, and with it the key's list";
    lists_.shown.clear();
  }
}

}  // namespace
}  // namespace apptest
