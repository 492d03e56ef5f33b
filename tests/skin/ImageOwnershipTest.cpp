// Pictures handed to a skin window or a picture box belong to the window: replaced or destroyed
// with it, they are disposed, but never while some window's composition still reads them.
#include <gtest/gtest.h>

#include "SkinTestSupport.h"
#include "skin/PngPictureBox.h"
#include "skin/SkinWindow.h"

namespace skintest {
namespace {

class ImageOwnershipTest : public SkinTest {
 protected:
  // A skinned 40 x 20 window with a picture box over all of it.
  void SetUp() override {
    SkinTest::SetUp();
    window_ = TopLevel({0, 0, 40, 20});
    ASSERT_TRUE(skin_.Attach(window_));
    ASSERT_NE(box_.Create(window_, 0, 0, 40, 20), 0u);
  }

  static bool Alive(platform::ImageHandle image) {
    return platform::GetImageDimension(image).has_value();
  }
  platform::ImageHandle Background() const {
    return platform::GetProperty(window_, "PngControl_BackImage");
  }
  platform::ImageHandle BoxPicture() const { return box_.GetProperty("PngControl_BackImage"); }

  platform::WindowHandle window_ = 0;
  skin::SkinWindow skin_;
  skin::PngPictureBox box_;
};

TEST_F(ImageOwnershipTest, ReplacedPicturesAreDisposedAndTheImageCountStaysFlat) {
  const skin::ByteArray red = Png(Solid(40, 20, kRed));
  const skin::ByteArray blue = Png(Solid(40, 20, kBlue));
  ASSERT_TRUE(skin_.SetImageFromBytes(red));
  box_.SetImageFromBytes(blue);
  const std::size_t images = platform::CountImages();

  for (int round = 0; round < 200; ++round) {
    const platform::ImageHandle oldBackground = Background();
    const platform::ImageHandle oldPicture = BoxPicture();
    const bool even = round % 2 == 0;
    if (round % 3 == 0) {
      ASSERT_TRUE(skin_.SetImage(Image(Solid(4, 4, even ? kBlue : kRed))));
      box_.SetImage(Image(Solid(40, 20, even ? kGreen : kWhite)));
    } else {
      ASSERT_TRUE(skin_.SetImageFromBytes(even ? blue : red));
      box_.SetImageFromBytes(even ? red : blue);
    }
    ASSERT_FALSE(Alive(oldBackground)) << "round " << round;
    ASSERT_FALSE(Alive(oldPicture)) << "round " << round;
    ASSERT_EQ(platform::CountImages(), images) << "round " << round;
  }

  // What the windows name now is what shows.
  box_.SetImage();
  skin_.Refresh();
  EXPECT_TRUE(Alive(Background()));
  EXPECT_EQ(Shown(window_).At(20, 10), kRed);
  EXPECT_EQ(platform::CountImages(), images - 1);
}

TEST_F(ImageOwnershipTest, APictureIsKeptWhileAnyWindowStillNamesIt) {
  const platform::ImageHandle shared = Image(Solid(40, 20, kGreen));
  skin::PngPictureBox other;
  other.Create(window_, 0, 0, 10, 10);

  // Given again to the window that holds it, given to three windows at once.
  ASSERT_TRUE(skin_.SetImage(shared));
  ASSERT_TRUE(skin_.SetImage(shared));
  box_.SetImage(shared);
  box_.SetImage(shared);
  other.SetImage(shared);

  ASSERT_TRUE(skin_.SetImage(Image(Solid(4, 4, kRed))));
  box_.SetImage();
  skin_.Refresh();
  EXPECT_TRUE(Alive(shared));
  EXPECT_EQ(Shown(window_).At(5, 5), kGreen) << "the box that still names it";
  EXPECT_EQ(Shown(window_).At(20, 10), kRed);

  other.SetImage();
  EXPECT_FALSE(Alive(shared)) << "named by no window any more";
}

TEST_F(ImageOwnershipTest, RefusedPicturesStayTheCallersAndTheOldOneStays) {
  ASSERT_TRUE(skin_.SetImageFromBytes(Png(Solid(4, 4, kRed))));
  const platform::ImageHandle background = Background();
  const platform::ImageHandle offered = Image(Solid(4, 4, kBlue));
  const std::size_t images = platform::CountImages();

  EXPECT_FALSE(skin_.SetImage(0));
  EXPECT_FALSE(skin_.SetImageFromBytes(skin::ByteArray{1, 2, 3}));
  skin::PngPictureBox unattached;
  unattached.SetImage(offered);
  unattached.SetImageFromBytes(Png(Solid(4, 4, kGreen)));

  EXPECT_EQ(Background(), background);
  EXPECT_TRUE(Alive(background));
  EXPECT_TRUE(Alive(offered));
  EXPECT_EQ(platform::CountImages(), images);
}

TEST_F(ImageOwnershipTest, DestroyingAWindowDisposesItsPicturesAndItsChildrens) {
  const std::size_t before = platform::CountImages();
  // One picture on both the window and its box: disposed once, when the last of them goes.
  const platform::ImageHandle shared = Image(Solid(4, 4, kRed));
  ASSERT_TRUE(skin_.SetImage(shared));
  box_.SetImage(shared);
  skin::PngPictureBox second;
  second.Create(window_, 0, 0, 4, 4);
  second.SetImageFromBytes(Png(Solid(4, 4, kBlue)));
  // Another window's picture is not touched.
  const platform::WindowHandle other = TopLevel({0, 0, 4, 4});
  skin::SkinWindow otherSkin;
  ASSERT_TRUE(otherSkin.Attach(other));
  ASSERT_TRUE(otherSkin.SetImageFromBytes(Png(Solid(4, 4, kGreen))));
  const platform::ImageHandle kept = platform::GetProperty(other, "PngControl_BackImage");

  platform::DestroyWindow(window_);

  EXPECT_FALSE(Alive(shared));
  EXPECT_TRUE(Alive(kept));
  EXPECT_EQ(platform::CountImages(), before + 1);
}

}  // namespace
}  // namespace skintest
