// The composed status pictures, judged against ImageMagick's composition of the committed pieces.
#include "app/StatusPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "app/SavedSizes.h"
#include "engine/OutputFormat.h"
#include "platform/window/ImageOwners.h"
#include "platform/window/Imaging.h"
#include "resources/Pictures.h"
#include "skin/ImageLoading.h"
#include "skin/SkinToolkit.h"
#include "tests/support/CjpegReference.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedTempDir.h"

namespace {

using dropshrink::testing::ReadBytes;
using dropshrink::testing::RunsCleanly;

// The largest std::size_t value. The cases use it to check that a count with the most digits still
// fits, and that the bar's fill arithmetic does not overflow.
constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();

// Each committed piece is one PNG file under DROPSHRINK_RESOURCES, named after the piece.
std::string Resource(const std::string& name) {
  return std::string(DROPSHRINK_RESOURCES) + "/" + name + ".png";
}

// Width and height from the PNG file's header.
std::pair<int, int> PngSize(const std::string& name) {
  const auto bytes = ReadBytes(Resource(name));
  // A PNG's IHDR chunk holds the width at byte 16 and the height at byte 20, each as four
  // big-endian bytes. bytes.at throws if the file is too short.
  const auto at = [&](std::size_t i) {
    return static_cast<int>(bytes.at(i) << 24 | bytes.at(i + 1) << 16 | bytes.at(i + 2) << 8 |
                            bytes.at(i + 3));
  };
  return {at(16), at(20)};
}

// Gives one glyph piece per decimal digit, most significant first. For example, 407 gives
// Digit4Glyph, Digit0Glyph, Digit7Glyph, and 0 gives Digit0Glyph alone.
std::vector<std::string> Digits(std::size_t number) {
  std::vector<std::string> glyphs;
  for (char digit : std::to_string(number)) {
    glyphs.push_back("Digit" + std::string(1, digit) + "Glyph");
  }
  return glyphs;
}

// convert arguments that draw the pieces as one line: side by side from their tops, 2 pixels apart,
// scaled by `scale` or less to fit 368 pixels, centred across 400 from `top`.
std::string Line(const std::vector<std::string>& pieces, double scale, int top) {
  // The pieces go inside a parenthesised convert sub-image, so the resize below applies only to
  // this line.
  std::string args = " \\(";
  // Width starts at -2 because each piece adds its width plus a 2-pixel gap, and n pieces have
  // only n-1 gaps. Pieces 10 and 20 wide give -2 + 12 + 22 = 32.
  int width = -2, height = 0;
  for (const std::string& piece : pieces) {
    args += " '" + Resource(piece) + "'";
    const auto [w, h] = PngSize(piece);
    width += w + 2;
    height = std::max(height, h);
  }
  // The line shrinks past `scale` only when it would be wider than 368 pixels. A 1000-pixel line
  // at scale 0.5 gets min(0.5, 0.368) = 0.368 and ends up 368 wide.
  const double fit = std::min(scale, 368.0 / width);
  const long w = std::lround(width * fit), h = std::lround(height * fit);
  // -splice adds a 2-pixel transparent column left of each piece, +append joins them top-aligned,
  // and -chop drops the first column. The "!" resizes to exactly w by h, and x = (400 - w) / 2 by
  // integer division, so w = 368 lands at x = 16.
  return args + " -background none -gravity northwest -splice 2x0 +append -chop 2x0 +repage" +
         " -interpolate bilinear -filter point -distort Resize " + std::to_string(w) + "x" +
         std::to_string(h) + "! \\)" + " -gravity northwest -geometry +" +
         std::to_string((400 - w) / 2) + "+" + std::to_string(top) + " -composite";
}

// LoadingPicture with the bar, without the line under it.
std::string ProgressBar(std::size_t done, std::size_t total) {
  // Clamping makes a count past the total draw a full bar.
  done = std::min(done, total);
  const auto [bar, barHeight] = PngSize("BarTrackPicture");
  // The track is centred in the 400-pixel width. The fill is composited at the same offset, so it
  // starts at the track's left end.
  const int left = (400 - bar) / 2;
  // A full bar is named apart, so that the largest count does not overflow.
  const std::size_t fill = total == 0 ? 0 : done == total ? bar : done * bar / total;
  const std::string at = " -geometry +" + std::to_string(left) + "+72 -composite";
  std::string args =
      " '" + Resource("LoadingPicture") + "' '" + Resource("BarTrackPicture") + "'" + at;
  // With no fill, no fill piece is added at all, rather than cropping a zero width.
  if (fill > 0) {
    // The fill is cut from its left edge at the track's height. +repage drops the crop offset, so
    // it composites at the track's position.
    args += " \\( '" + Resource("BarFillPicture") + "' -crop " + std::to_string(fill) + "x" +
            std::to_string(barHeight) + "+0+0 +repage \\)" + at;
  }
  return args;
}

std::string Progress(std::size_t done, std::size_t total) {
  // ProgressBar clamps its own copy of done. The clamp below makes the count text agree, so 50 of
  // 40 reads "40/40".
  const std::string bar = ProgressBar(done, total);
  done = std::min(done, total);
  std::vector<std::string> count = Digits(done);
  count.push_back("SlashGlyph");
  for (const std::string& digit : Digits(total)) count.push_back(digit);
  // The count line is drawn at half scale, starting at row 82, under the bar.
  return bar + Line(count, 0.5, 82);
}

std::string Titled(const std::vector<std::string>& title) {
  // Draws on a transparent 400x100 canvas: the title at full scale from row 34, then the list hint
  // from row 71.
  return " -size 400x100 xc:none" + Line(title, 1.0, 34) + Line({"ListHintText"}, 1.0, 71);
}

// "12 shrunk: 48.2 MB -> 6.1 MB" in the pieces' names, spelt out here.
const std::vector<std::string> kSizesPieces = {
    "Digit1Glyph", "Digit2Glyph", "ShrunkWord", "Digit4Glyph", "Digit8Glyph",
    "DotGlyph",    "Digit2Glyph", "MBUnit",     "ArrowGlyph",  "Digit6Glyph",
    "DotGlyph",    "Digit1Glyph", "MBUnit"};
// The text handed to the application. The pieces above spell the same line for the reference.
constexpr const char* kSizes = "12 shrunk: 48.2 MB -> 6.1 MB";

// Puts the sizes line at half scale from row 72 over a whole committed picture.
std::string WithSizes(const char* picture, const std::vector<std::string>& pieces = kSizesPieces) {
  return " '" + Resource(picture) + "'" + Line(pieces, 0.5, 72);
}

// The same in JPEG XL: the word after the count names the format.
std::vector<std::string> JxlSizesPieces() {
  std::vector<std::string> pieces = kSizesPieces;
  // The JPEG XL text in its case below is expected to draw its word as the single piece
  // ShrunkToJxlWord.
  std::ranges::replace(pieces, std::string("ShrunkWord"), std::string("ShrunkToJxlWord"));
  return pieces;
}

// One table row. `ours` builds the application's picture and `reference` builds convert arguments
// for the expected one; both receive a and b.
struct Case {
  const char* name;
  platform::ImageHandle (*ours)(std::size_t, std::size_t);
  std::size_t a, b;
  std::string (*reference)(std::size_t, std::size_t);
};

// gtest prints the parameter by its name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

platform::ImageHandle OurProgress(std::size_t done, std::size_t total) {
  return app::ProgressPicture(done, total);
}
// The count-only producers ignore the second argument, so they fit Case's two-argument signature.
platform::ImageHandle OurNotConverted(std::size_t count, std::size_t) {
  return app::NotConvertedPicture(count);
}
std::string NotConverted(std::size_t count, std::size_t) {
  std::vector<std::string> title = Digits(count);
  title.push_back("NotConvertedText");
  return Titled(title);
}

// The progress rows cover an empty bar, a partial bar, a full bar, a count past the total, a zero
// total and the largest count. The not-converted rows vary the digit count.
const Case kCases[] = {
    {"Progress0Of40", OurProgress, 0, 40, Progress},
    {"Progress17Of40", OurProgress, 17, 40, Progress},
    {"Progress40Of40", OurProgress, 40, 40, Progress},
    {"ProgressPastTheTotalIsFull", OurProgress, 50, 40, Progress},
    {"ProgressOfNothingIsEmpty", OurProgress, 0, 0, Progress},
    {"Progress12345Of20000", OurProgress, 12345, 20000, Progress},
    {"ProgressOfTheLargestCountFits", OurProgress, kHuge, kHuge, Progress},
    {"OneNotConverted", OurNotConverted, 1, 0, NotConverted},
    {"ThreeNotConverted", OurNotConverted, 3, 0, NotConverted},
    {"ManyNotConverted", OurNotConverted, 12345, 0, NotConverted},
    {"TheLargestCountNotConvertedFits", OurNotConverted, kHuge, 0, NotConverted},
    {"NothingToConvert", [](std::size_t, std::size_t) { return app::NothingToConvertPicture(); }, 0,
     0, [](std::size_t, std::size_t) { return Titled({"NothingToConvertText"}); }},
    {"DoneWithSizes", [](std::size_t, std::size_t) { return app::DoneWithSizesPicture(kSizes); }, 0,
     0, [](std::size_t, std::size_t) { return WithSizes("DonePicture"); }},
    {"DoneWithSizesInJpegXl",
     [](std::size_t, std::size_t) {
       // Only the word after the count changes, and the reference swaps in ShrunkToJxlWord for it.
       return app::DoneWithSizesPicture("12 shrunk to JPEG XL: 48.2 MB -> 6.1 MB");
     },
     0, 0, [](std::size_t, std::size_t) { return WithSizes("DonePicture", JxlSizesPieces()); }},
    {"DragHintWithSizes",
     [](std::size_t, std::size_t) { return app::DragHintWithSizesPicture(kSizes); }, 0, 0,
     [](std::size_t, std::size_t) { return WithSizes("DragHintPicture"); }},
    {"NotConvertedWithSizes",
     [](std::size_t, std::size_t) { return app::NotConvertedPicture(3, kSizes); }, 0, 0,
     [](std::size_t, std::size_t) {
       // With a sizes line the rows shift: the title goes to row 20, the sizes to 56 and the hint
       // to 77, instead of Titled's 34 and 71.
       return " -size 400x100 xc:none" + Line({"Digit3Glyph", "NotConvertedText"}, 1.0, 20) +
              Line(kSizesPieces, 0.5, 56) + Line({"ListHintText"}, 1.0, 77);
     }},
    {"WaitingAfterTheCount",
     [](std::size_t, std::size_t) { return app::ProgressPicture(17, 40, 12); }, 0, 0,
     [](std::size_t, std::size_t) {
       // The third argument shows up after the count as "+12" and the waiting word, on the same
       // half-scale line as the count.
       return ProgressBar(17, 40) +
              Line({"Digit1Glyph", "Digit7Glyph", "SlashGlyph", "Digit4Glyph", "Digit0Glyph",
                    "PlusGlyph", "Digit1Glyph", "Digit2Glyph", "WaitingWord"},
                   0.5, 82);
     }},
};

class StatusPicturesTest : public testing::TestWithParam<Case> {
 protected:
  // Started once for the suite, before any case loads or composes an image.
  static void SetUpTestSuite() { skin::StartSkinToolkit(); }

  // A failed read gives an empty Picture, so the size assertions fail instead of pixels being
  // read.
  static platform::Picture Read(platform::ImageHandle image) {
    return platform::ReadPicture(image).value_or(platform::Picture{});
  }

  // Holds each test's reference.png written by convert.
  dropshrink::testing::ScopedTempDir work_;
};

// A channel of the pixel as it adds to the screen: premultiplied by its alpha.
int Premultiplied(std::uint32_t argb, int shift) {
  const int alpha = static_cast<int>(argb >> 24);
  // Rounds to nearest. Channel 200 at alpha 128 gives (25600 + 127) / 255 = 100. Fully transparent
  // pixels therefore compare equal whatever their colour bytes.
  return shift == 24 ? alpha : static_cast<int>((argb >> shift & 0xFF) * alpha + 127) / 255;
}

TEST_P(StatusPicturesTest, LooksLikeImageMagicksCompositionOfThePieces) {
  const Case& c = GetParam();
  const std::string reference = work_.File("reference.png");
  // PNG32 forces an alpha channel in the output. The reference is then loaded through the same
  // loader the application uses.
  ASSERT_TRUE(RunsCleanly("convert" + c.reference(c.a, c.b) + " PNG32:'" + reference + "'"));
  platform::OwnedImage expected(skin::LoadImageFromBytes(ReadBytes(reference)));
  platform::OwnedImage ours(c.ours(c.a, c.b));
  // A zero handle means the application produced no picture for this case.
  ASSERT_NE(ours.Get(), 0u);
  const platform::Picture want = Read(expected.Get()), got = Read(ours.Get());
  ASSERT_EQ(want.width, 400);
  ASSERT_EQ(want.height, 100);
  ASSERT_EQ(got.width, 400);
  ASSERT_EQ(got.height, 100);

  // Scaled lines are resampled twice, bilinearly both times, and land a few levels apart.
  int far = 0;
  long total = 0;
  for (std::size_t i = 0; i < got.pixels.size(); ++i) {
    int worst = 0;
    for (int shift : {0, 8, 16, 24}) {
      const int difference =
          std::abs(Premultiplied(got.pixels[i], shift) - Premultiplied(want.pixels[i], shift));
      worst = std::max(worst, difference);
      total += difference;
    }
    // Counts pixels whose worst channel, alpha included, differs by more than 16 levels.
    far += worst > 16;
  }
  EXPECT_EQ(far, 0) << "pixels more than 16 levels off";
  // The mean is taken over 400 * 100 * 4 = 160000 channel values, so the summed difference must
  // stay under 16000.
  EXPECT_LT(static_cast<double>(total) / (got.pixels.size() * 4), 0.1) << "mean level difference";
}

// Each instantiated test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Table, StatusPicturesTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using StatusPicturesEdgeTest = StatusPicturesTest;

TEST_F(StatusPicturesEdgeTest, ProgressLeavesEverythingAboveTheBarAsLoadingPictureHasIt) {
  platform::OwnedImage loading(skin::LoadImageFromBytes(resources::LoadingPicture()));
  const platform::Picture want = Read(loading.Get());
  ASSERT_EQ(want.width, 400);
  for (const auto& [done, total] :
       {std::pair<std::size_t, std::size_t>{0, 1}, {1, 1}, {7, 9}, {kHuge, kHuge}}) {
    platform::OwnedImage progress(app::ProgressPicture(done, total));
    const platform::Picture got = Read(progress.Get());
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    // Rows 0 to 71 of the 400-pixel-wide picture, everything above the row where the bar is
    // placed.
    const auto aboveBar = static_cast<std::ptrdiff_t>(72 * 400);
    EXPECT_TRUE(std::equal(got.pixels.begin(), got.pixels.begin() + aboveBar, want.pixels.begin()))
        << done << " of " << total;
  }
}

TEST_F(StatusPicturesEdgeTest, NoneNotConvertedHasNoPicture) {
  // A zero count gives a zero handle, not a picture.
  EXPECT_EQ(app::NotConvertedPicture(0), 0u);
}

}  // namespace

namespace {

// Every format's sizes line has the pieces to draw it.
TEST_F(StatusPicturesEdgeTest, EveryFormatsSizesLineIsDrawn) {
  // A zero handle for any format means its sizes line has a word with no piece to draw it.
  for (const dropshrink::OutputFormatName& names : dropshrink::OutputFormatNames()) {
    const std::string sizes =
        app::SavedText({.pictures = 3, .before = 5000, .after = 900, .format = names.format});
    platform::OwnedImage picture(app::DoneWithSizesPicture(sizes));
    EXPECT_NE(picture.Get(), 0u) << sizes;
  }
}

}  // namespace
