/*
 * Exercises skin::PngPictureBox through the platform layer: creating and attaching the box, the
 * image kept in its "PngControl_BackImage" property, repaint areas, moves, tool tips and the final
 * composition. gtest builds a new fixture for each test, and most tests start with MainWindow,
 * which attaches skin_ to a fresh top-level window, then make box_ its child. A picture set on the
 * box reaches the screen only when the skin window's Refresh composes it over the stretched
 * background. Results are read back through platform queries, recorded messages and Shown rather
 * than through the box itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SkinTestSupport.h"
#include "platform/window/ToolTips.h"
#include "skin/PngPictureBox.h"
#include "skin/SkinWindow.h"
#include "skin/StyleChange.h"

namespace skintest {
namespace {

class PngPictureBoxTest : public SkinTest {
 protected:
  // A skinned 400 x 100 window at (300, 200) on screen.
  platform::WindowHandle MainWindow() {
    // The rectangle is left, top, right, bottom, giving a 400 x 100 window; kStyleClipChildren is
    // set so the tests can see that the box clears it.
    const platform::WindowHandle window =
        TopLevel({300, 200, 700, 300}, 0, platform::kStyleClipChildren);
    // EXPECT is used because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(skin_.Attach(window));
    return window;
  }

  skin::SkinWindow skin_;
  skin::PngPictureBox box_;
};

TEST_F(PngPictureBoxTest, CreateMakesAStaticPictureBoxChild) {
  const platform::WindowHandle parent = MainWindow();
  const platform::WindowHandle window = KeepWindow(box_.Create(parent, 10, 20, 400, 100));

  EXPECT_EQ(box_.GetHandle(), window);
  EXPECT_EQ(platform::GetParent(window), parent);
  EXPECT_EQ(platform::GetClassName(window), "Static");
  EXPECT_EQ(platform::GetWindowText(window), "霓波真彩控件.图片框");
  // The box gets exactly these three style bits and nothing else.
  EXPECT_EQ(platform::GetWindowStyle(window, platform::StyleField::Style),
            platform::kStyleChild | platform::kStyleVisible | platform::kStyleNotify);
  EXPECT_EQ(platform::GetWindowStyle(window, platform::StyleField::ExStyle),
            platform::kExStyleTransparent);
  // Type 2 marks the window as a picture box; a new box starts with no image.
  EXPECT_EQ(platform::GetProperty(window, "PngControl_Type"), 2u);
  EXPECT_EQ(platform::GetProperty(window, "PngControl_BackImage"), 0u);
  // The child at (10, 20) inside a parent at screen (300, 200) ends up at screen (310, 220), 400 x
  // 100 in size.
  EXPECT_EQ(platform::GetWindowRect(window), (platform::Rect{310, 220, 710, 320}));
  // The parent was created with kStyleClipChildren, and creating the box cleared it.
  EXPECT_EQ(
      platform::GetWindowStyle(parent, platform::StyleField::Style) & platform::kStyleClipChildren,
      0u);
}

TEST_F(PngPictureBoxTest, CreateInNoWindowGivesZeroAndLeavesTheBoxUnattached) {
  // A destroyed handle stands as a parent that no longer exists.
  const platform::WindowHandle gone = TopLevel({0, 0, 10, 10});
  platform::DestroyWindow(gone);
  EXPECT_EQ(box_.Create(gone, 0, 0, 10, 10), 0u);
  EXPECT_EQ(box_.GetHandle(), 0u);
  EXPECT_FALSE(box_.IsValid());
}

TEST_F(PngPictureBoxTest, AttachChangesOnlyTheStylesThatAreNotAsWanted) {
  const platform::WindowHandle parent = TopLevel({0, 0, 100, 100}, 0, platform::kStyleClipChildren);
  const platform::WindowHandle window =
      Child(parent, {0, 0, 10, 10}, platform::kStyleChild | platform::kStyleClipSiblings,
            platform::kExStyleToolWindow);
  // Attach removes kStyleClipSiblings, adds kExStyleTransparent and keeps kExStyleToolWindow. Each
  // style word that really changed sends one style-changed message: two on the child and one on
  // the parent, whose clip-children bit was cleared.
  ASSERT_TRUE(box_.Attach(window));
  EXPECT_EQ(platform::GetWindowStyle(window, platform::StyleField::Style), platform::kStyleChild);
  EXPECT_EQ(platform::GetWindowStyle(window, platform::StyleField::ExStyle),
            platform::kExStyleToolWindow | platform::kExStyleTransparent);
  EXPECT_EQ(platform::GetWindowStyle(parent, platform::StyleField::Style), 0u);
  EXPECT_EQ(MessagesOf(window, platform::kMessageStyleChanged).size(), 2u);
  EXPECT_EQ(MessagesOf(parent, platform::kMessageStyleChanged).size(), 1u);

  // A second attach finds every style as wanted and writes nothing.
  skin::PngPictureBox again;
  ASSERT_TRUE(again.Attach(window));
  EXPECT_EQ(MessagesOf(window, platform::kMessageStyleChanged).size(), 2u);
  EXPECT_EQ(MessagesOf(parent, platform::kMessageStyleChanged).size(), 1u);
  // ChangeStyle and ChangeExStyle take the bits to remove, then the bits to add, and return true
  // only when the style actually changes. Removing the bit already gone and adding the bit already
  // present both return false; removing the tool-window bit returns true.
  EXPECT_FALSE(skin::ChangeStyle(window, platform::kStyleClipSiblings, 0));
  EXPECT_FALSE(skin::ChangeExStyle(window, 0, platform::kExStyleTransparent));
  EXPECT_TRUE(skin::ChangeExStyle(window, platform::kExStyleToolWindow, 0));
}

TEST_F(PngPictureBoxTest, AttachToNoWindowKeepsTheHandleAndAttachPictureBoxStops) {
  const platform::WindowHandle parent = MainWindow();
  const platform::WindowHandle window = KeepWindow(box_.Create(parent, 0, 0, 10, 10));
  // A zero window is refused by both attach calls, and the box keeps its earlier window and stored
  // image.
  EXPECT_FALSE(box_.Attach(0));
  box_.AttachPictureBox(0, Image(Solid(2, 2, kRed)));
  EXPECT_EQ(box_.GetHandle(), window);
  EXPECT_EQ(box_.GetProperty("PngControl_BackImage"), 0u);
}

TEST_F(PngPictureBoxTest, AttachPictureBoxTakesOverAWindowMadeElsewhere) {
  const platform::WindowHandle parent = MainWindow();
  const platform::ImageHandle picture = Image(Solid(2, 2, kRed));
  struct Case {
    std::optional<platform::ImageHandle> image;
    platform::PropertyValue stored;
  };
  // The three cases are no image argument, an image of 0, and a real picture. The property is
  // preset to 77, so the test can tell whether the call wrote it; only a real picture replaces it.
  for (const Case& c : {Case{std::nullopt, 0}, Case{0, 0}, Case{picture, picture}}) {
    const platform::WindowHandle window = Child(parent, {0, 0, 10, 10});
    platform::SetProperty(window, "PngControl_BackImage", 77);
    box_.AttachPictureBox(window, c.image);
    EXPECT_EQ(platform::GetProperty(window, "PngControl_Type"), 2u);
    EXPECT_EQ(platform::GetWindowText(window), "霓波真彩控件.图片框");
    // Without an image the window keeps what it had.
    EXPECT_EQ(platform::GetProperty(window, "PngControl_BackImage"), c.stored ? c.stored : 77u);
  }
}

// Three ways to clear the picture: no argument, a zero handle, and bytes that fail to decode.
TEST_F(PngPictureBoxTest, SetImageWithZeroOrNothingClearsThePicture) {
  const platform::WindowHandle parent = MainWindow();
  box_.Create(parent, 0, 0, 400, 100);
  const auto red = [this] { return Image(Solid(400, 100, kRed)); };

  box_.SetImage(red());
  box_.SetImage();
  EXPECT_EQ(box_.GetProperty("PngControl_BackImage"), 0u);
  box_.SetImage(red());
  box_.SetImage(0);
  EXPECT_EQ(box_.GetProperty("PngControl_BackImage"), 0u);
  box_.SetImage(red());
  box_.SetImageFromBytes(skin::ByteArray{'n', 'o', 'p', 'e'});
  EXPECT_EQ(box_.GetProperty("PngControl_BackImage"), 0u);

  skin_.Refresh();
  // skin_ has no background and the box has no picture, so the composed window is transparent
  // under the box.
  EXPECT_EQ(Shown(parent).At(200, 50), kTransparent);
}

TEST_F(PngPictureBoxTest, SetImageMarksTheControlAndTheParentAreaUnderItForRepainting) {
  const platform::WindowHandle parent = MainWindow();
  const platform::WindowHandle window = box_.Create(parent, 30, 40, 50, 20);
  // Both windows are validated first, so the update areas checked below come from SetImage alone.
  platform::ValidateWindow(parent);
  platform::ValidateWindow(window);

  box_.SetImage(Image(Solid(5, 5, kRed)));

  // The parent's update area is the box's rectangle in parent coordinates, (30, 40) plus 50 x 20,
  // while the box itself is invalidated over its whole client area.
  EXPECT_EQ(platform::GetUpdateRect(parent), (platform::Rect{30, 40, 80, 60}));
  EXPECT_EQ(platform::GetUpdateRect(window), (platform::Rect{0, 0, 50, 20}));
  EXPECT_TRUE(presenter_.Presentations().empty()) << "the box never composes by itself";
}

TEST_F(PngPictureBoxTest, HandlesAndMessageSendersAgree) {
  EXPECT_FALSE(box_.IsValid());
  const platform::WindowHandle parent = MainWindow();
  const platform::WindowHandle window = Child(parent, {0, 0, 10, 10});
  box_.AttachPictureBox(window);
  // Both handle getters return the same window, and both send functions deliver the same wParam
  // and lParam to it.
  EXPECT_EQ(box_.GetWindowHandle(), box_.GetHandle());
  EXPECT_TRUE(box_.IsValid());

  box_.SendControlMessage(platform::kMessageUser, 1, 2);
  box_.SendWindowMessage(platform::kMessageUser, 1, 2);
  const auto got = MessagesOf(window, platform::kMessageUser);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].wParam, got[1].wParam);
  EXPECT_EQ(got[0].lParam, got[1].lParam);

  EXPECT_TRUE(box_.SetProperty("Own", 5));
  EXPECT_EQ(box_.GetProperty("Own"), 5u);
  // A missing property reads as 0, the same as a stored 0.
  EXPECT_EQ(box_.GetProperty("Absent"), 0u);

  // Destroying the parent also destroys the child, so IsValid turns false while GetHandle still
  // returns the old handle.
  platform::DestroyWindow(parent);
  EXPECT_FALSE(box_.IsValid());
  EXPECT_EQ(box_.GetHandle(), window);
}

TEST_F(PngPictureBoxTest, MoveKeepsWhatIsNotGivenInTheParentsCoordinates) {
  const platform::WindowHandle parent = MainWindow();
  const platform::WindowHandle window = box_.Create(parent, 10, 20, 50, 30);
  // The arguments are left, top, width and height in parent coordinates, and any that are left out
  // stay as they were: left 5 gives screen x 305, and top 0 with height 40 gives screen rows 200
  // to 240.
  box_.Move(5);
  EXPECT_EQ(platform::GetWindowRect(window), (platform::Rect{305, 220, 355, 250}));
  box_.Move();
  EXPECT_EQ(platform::GetWindowRect(window), (platform::Rect{305, 220, 355, 250}));
  box_.Move(std::nullopt, 0, std::nullopt, 40);
  EXPECT_EQ(platform::GetWindowRect(window), (platform::Rect{305, 200, 355, 240}));
}

TEST_F(PngPictureBoxTest, ToolTipsShareOneTopmostWindowAndLaterCallsOnlyReplaceTheText) {
  const platform::WindowHandle parent = MainWindow();
  const platform::WindowHandle first = box_.Create(parent, 0, 0, 40, 30);
  skin::PngPictureBox second;
  const platform::WindowHandle other = second.Create(parent, 50, 0, 20, 10);

  // The later call with the default argument replaces only the text, so the first tool keeps the
  // CentredBelow placement from this call. The second box's single default call gives AtPointer.
  box_.SetToolTip("one", false);
  box_.SetToolTip("uno");
  second.SetToolTip("two");

  // There is one tool tip window of the common-control class, and it serves both boxes.
  const platform::WindowHandle toolTip = platform::FindWindow("tooltips_class32");
  ASSERT_NE(toolTip, 0u);
  EXPECT_NE(
      platform::GetWindowStyle(toolTip, platform::StyleField::ExStyle) & platform::kExStyleTopmost,
      0u);
  EXPECT_EQ(platform::GetMaxTipWidth(toolTip), 1024);
  const auto tool = platform::FindTool(toolTip, first);
  ASSERT_TRUE(tool);
  EXPECT_EQ(tool->text, "uno");
  EXPECT_EQ(tool->placement, platform::TipPlacement::CentredBelow);
  // The tool covers the box's whole client area.
  EXPECT_EQ(tool->area, (platform::Rect{0, 0, 40, 30}));
  const auto otherTool = platform::FindTool(toolTip, other);
  ASSERT_TRUE(otherTool);
  EXPECT_EQ(otherTool->text, "two");
  EXPECT_EQ(otherTool->placement, platform::TipPlacement::AtPointer);
}

// A window composed from two pictures, as the application shows its status: a 391 x 107
// background stretched over the window and a 400 x 100 overlay at natural size.
TEST_F(PngPictureBoxTest, ABoxShowsItsPictureOverTheBackgroundAfterRefresh) {
  const platform::WindowHandle window = MainWindow();
  const platform::Picture background = MakePicture(391, 107, [](int x, int y) {
    // Red falls and blue rises across x = 0 to 390, and green rises from 0 to 128 down the rows;
    // at x = 195, red is 128 and blue is 127.
    const auto red = static_cast<std::uint32_t>(255 - x * 255 / 390);
    const auto blue = static_cast<std::uint32_t>(x * 255 / 390);
    const auto green = static_cast<std::uint32_t>(y * 128 / 106);
    return 0xFF000000 | red << 16 | green << 8 | blue;
  });
  // Transparent but for an opaque green bar and a half-transparent white frame around it.
  const platform::Picture overlay = MakePicture(400, 100, [](int x, int y) -> std::uint32_t {
    // An opaque 200 x 30 bar sits inside a 220 x 50 frame whose alpha is 0x80.
    if (x >= 100 && x < 300 && y >= 35 && y < 65) return 0xFF20C040;
    if (x >= 90 && x < 310 && y >= 25 && y < 75) return 0x80FFFFFF;
    return kTransparent;
  });
  ASSERT_TRUE(skin_.SetImageFromBytes(Png(background)));
  const platform::Picture backgroundOnly = Shown(window);

  box_.Create(window, 0, 0, 400, 100);
  box_.SetImageFromBytes(Png(overlay));
  // Setting the box's picture does not recompose the window; the shown pixels still equal the
  // background-only capture.
  EXPECT_EQ(Shown(window).pixels, backgroundOnly.pixels) << "nothing changes before Refresh";
  skin_.Refresh();
  const platform::Picture shown = Shown(window);

  // The result has the window's size, 400 x 100, not the background's 391 x 107, so the background
  // was stretched.
  ASSERT_EQ(shown.width, 400);
  ASSERT_EQ(shown.height, 100);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 400; ++x) {
      const std::uint32_t overlayPixel = overlay.At(x, y);
      // Where the overlay is fully transparent, the background must come through unchanged; opaque
      // overlay pixels must replace it exactly.
      if (overlayPixel == kTransparent) {
        ASSERT_EQ(shown.At(x, y), backgroundOnly.At(x, y)) << x << "," << y;
      } else if (overlayPixel >> 24 == 0xFF) {
        ASSERT_EQ(shown.At(x, y), overlayPixel) << x << "," << y;
      } else {
        // Half white over the background.
        const int under = static_cast<int>(backgroundOnly.At(x, y) >> 16 & 0xFF);
        const int red = static_cast<int>(shown.At(x, y) >> 16 & 0xFF);
        // Source-over blending with alpha 128: over a background red of 200 this expects (32640 +
        // 25400) / 255 = 227. The tolerance of 2 allows for rounding in the composition.
        ASSERT_NEAR(red, (255 * 128 + under * 127) / 255, 2) << x << "," << y;
      }
    }
  }

  // The file is written under the build directory, creating the folder if needed.
  const std::filesystem::path out =
      std::filesystem::path(DROPSHRINK_BUILD_DIR) / "skin" / "composed_window.png";
  std::filesystem::create_directories(out.parent_path());
  const skin::ByteArray png = Png(shown);
  // Kept for a person to look at; the pixels were checked above.
  std::ofstream(out, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

}  // namespace
}  // namespace skintest
