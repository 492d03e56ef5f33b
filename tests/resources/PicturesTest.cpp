/*
 * Checks the pictures embedded in the program twice: byte for byte against the committed PNG
 * files, and against the rules for how each one is drawn. Each table row names a picture, gives
 * the accessor that returns its embedded bytes, and gives the sizes or boxes expected.
 * Parameterised suites run one test per row, and PrintTo and the name lambda label each case with
 * the row's name. Decode turns the bytes into a packed RGBA Pixels buffer through libpng's
 * simplified API, and the pixel tests scan that buffer with Alpha and Dark.
 */
#include "resources/Pictures.h"

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Files.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

// Half-open pixel rectangle.
struct Box {
  // x0 and y0 are inclusive and x1 and y1 exclusive. Contains takes doubles so that stretched
  // pixel centres can be tested: Box{0, 0, 80, 20} holds (79.9, 0) but not (80, 0).
  int x0, y0, x1, y1;
  bool Contains(double x, double y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Rows are stored top to bottom, four bytes per pixel in R, G, B, A order, because Decode asks
// libpng for PNG_FORMAT_RGBA with no row padding.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  const std::uint8_t* At(int x, int y) const {
    // The offset is (y * width + x) * 4, widened before multiplying, so pixel (3, 2) of a 400-wide
    // picture starts at byte 3212; there is no bounds check, so callers keep x and y inside the
    // picture.
    return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  }
  std::uint8_t Alpha(int x, int y) const { return At(x, y)[3]; }
  // Visible and near black: letters and marks, never the grey-blue background.
  bool Dark(int x, int y) const {
    const std::uint8_t* p = At(x, y);
    // A pixel counts as dark only if it is at least slightly visible and every colour channel is
    // at most 63, so the colour of a fully transparent pixel is never judged.
    return p[3] > 0 && std::max({p[0], p[1], p[2]}) < 64;
  }
};

// Returns nullopt if either the header read or the pixel read fails; on success every byte of the
// PNG_IMAGE_SIZE buffer has been written.
std::optional<Pixels> Decode(Bytes bytes) {
  // The simplified API needs a zeroed struct with its version set before begin_read.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  // The format is set after the header is read, so libpng converts whatever the file stores into
  // 8-bit RGBA.
  image.format = PNG_FORMAT_RGBA;
  Pixels pixels{static_cast<int>(image.width), static_cast<int>(image.height),
                std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  // Both calls free the image's resources themselves when they fail.
  if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) return std::nullopt;
  return pixels;
}

std::uint32_t BigEndian32(Bytes bytes, std::size_t at) {
  // Reads four bytes starting at `at`, most significant first as PNG stores them, so the bytes 00
  // 00 01 87 give 391; span indexing does no bounds check.
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

struct Picture {
  // The name is both the test's name and the stem of the committed file; width and height are the
  // sizes the header must declare.
  const char* name;
  Bytes (*bytes)();
  int width, height;
};

// Whole pictures, checked against their files and headers here and, for some, by the drawing tests
// below.
const Picture kPictures[] = {
    {"SkinPicture", resources::SkinPicture, 391, 107},
    {"DragHintPicture", resources::DragHintPicture, 400, 100},
    {"LoadingPicture", resources::LoadingPicture, 400, 100},
    {"DonePicture", resources::DonePicture, 400, 100},
    {"HelpPicture", resources::HelpPicture, 475, 112},
};

// Pieces of the status pictures composed while running.
const Picture kPieces[] = {
    // Glyphs and the words after a count share one height: laid side by side they make a line.
    {"Digit0Glyph", resources::Digit0Glyph, 25, 29},
    {"Digit1Glyph", resources::Digit1Glyph, 15, 29},
    {"Digit2Glyph", resources::Digit2Glyph, 23, 29},
    {"Digit3Glyph", resources::Digit3Glyph, 21, 29},
    {"Digit4Glyph", resources::Digit4Glyph, 21, 29},
    {"Digit5Glyph", resources::Digit5Glyph, 22, 29},
    {"Digit6Glyph", resources::Digit6Glyph, 21, 29},
    {"Digit7Glyph", resources::Digit7Glyph, 20, 29},
    {"Digit8Glyph", resources::Digit8Glyph, 19, 29},
    {"Digit9Glyph", resources::Digit9Glyph, 21, 29},
    {"SlashGlyph", resources::SlashGlyph, 30, 29},
    {"NotConvertedText", resources::NotConvertedText, 212, 29},
    {"NothingToConvertText", resources::NothingToConvertText, 278, 33},
    {"ListHintText", resources::ListHintText, 120, 17},
    // The fill is cut from the left and drawn over the track, so they are one size.
    {"BarTrackPicture", resources::BarTrackPicture, 160, 8},
    {"BarFillPicture", resources::BarFillPicture, 160, 8},
};

// gtest finds this overload by argument lookup and prints the row's name instead of its raw
// fields.
void PrintTo(const Picture& picture, std::ostream* out) {
  *out << picture.name;
}

class PictureTest : public testing::TestWithParam<Picture> {};

TEST_P(PictureTest, IsTheCommittedFileAsCompleteRgbaPngOfItsSize) {
  const Picture& picture = GetParam();
  const Bytes bytes = picture.bytes();
  const auto file = dropshrink::testing::ReadBytes(std::string(DROPSHRINK_RESOURCES) + "/" +
                                                   picture.name + ".png");
  // This asserts rather than expects, so that a build embedding other bytes stops here instead of
  // also reporting every header check.
  ASSERT_TRUE(std::ranges::equal(bytes, file)) << "embedded bytes differ from the file";

  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const std::uint8_t ihdr[] = {'I', 'H', 'D', 'R'};
  const std::uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
  // 33 is the 8-byte signature plus the 25-byte IHDR chunk (4 length, 4 type, 13 data, 4 check).
  // Requiring more than that plus the 12-byte tail keeps every fixed offset below inside the span,
  // and keeps the tail from overlapping the header.
  ASSERT_GT(bytes.size(), 33u + sizeof iend);
  EXPECT_TRUE(std::ranges::equal(bytes.first(8), signature));
  // The chunk type follows the 4-byte length at offset 8, so this proves IHDR is the first chunk.
  EXPECT_TRUE(std::ranges::equal(bytes.subspan(12, 4), ihdr));
  EXPECT_EQ(BigEndian32(bytes, 16), static_cast<std::uint32_t>(picture.width));
  EXPECT_EQ(BigEndian32(bytes, 20), static_cast<std::uint32_t>(picture.height));
  // Depth 8 together with colour type 6 means 8 bits per channel with alpha.
  EXPECT_EQ(bytes[24], 8) << "bit depth";
  EXPECT_EQ(bytes[25], 6) << "colour type RGBA";
  EXPECT_TRUE(std::ranges::equal(bytes.last(sizeof iend), iend)) << "file does not end in IEND";
  // Decoding shows that the data chunks are readable, not just the header.
  EXPECT_TRUE(Decode(bytes).has_value());
}

// The same PictureTest body runs over both tables; the names become test names, so within a suite
// they must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(EmbeddedPictures, PictureTest, testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(EmbeddedPieces, PictureTest, testing::ValuesIn(kPieces),
                         [](const auto& info) { return std::string(info.param.name); });

// A background is shown stretched to its window; its marks must sit in the window's click areas.
// Within `marks_only` (window coordinates) anything dark is a mark.
struct Background {
  const char* name;
  Bytes (*bytes)();
  int window_width, window_height;
  std::vector<Box> click_areas;
  Box marks_only;
};

// SkinPicture (391 x 107) is stretched to 400 x 100, and its marks_only box is the whole window,
// so every dark pixel must be in one of its three areas. HelpPicture is checked only from window
// row 50 down.
const Background kBackgrounds[] = {
    {"SkinPicture",
     resources::SkinPicture,
     400,
     100,
     {{0, 0, 80, 20}, {348, 0, 366, 20}, {370, 0, 388, 20}},
     {0, 0, 400, 100}},
    {"HelpPicture", resources::HelpPicture, 461, 100, {{190, 50, 240, 90}}, {0, 50, 461, 100}},
};

void PrintTo(const Background& background, std::ostream* out) {
  *out << background.name;
}

class BackgroundTest : public testing::TestWithParam<Background> {};

TEST_P(BackgroundTest, HasTransparentRoundedCornersAndAnOpaqueMiddle) {
  const auto pixels = Decode(GetParam().bytes());
  ASSERT_TRUE(pixels);
  const int w = pixels->width, h = pixels->height;
  // The 2 x 2 block at each of the four corners must be fully transparent.
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      EXPECT_EQ(pixels->Alpha(dx, dy), 0);
      EXPECT_EQ(pixels->Alpha(w - 1 - dx, dy), 0);
      EXPECT_EQ(pixels->Alpha(dx, h - 1 - dy), 0);
      EXPECT_EQ(pixels->Alpha(w - 1 - dx, h - 1 - dy), 0);
    }
  }
  // Everything but the corner radius is covered, edges included.
  int see_through = 0;
  for (int y = 0; y < h; ++y) {
    // This is the full-height band of columns 10 to w - 11; the next loop adds rows 10 to h - 11.
    // Pixels where the bands cross are counted twice, which is harmless because only a total of
    // zero passes.
    for (int x = 10; x < w - 10; ++x) see_through += pixels->Alpha(x, y) != 255;
  }
  for (int y = 10; y < h - 10; ++y) {
    for (int x = 0; x < w; ++x) see_through += pixels->Alpha(x, y) != 255;
  }
  EXPECT_EQ(see_through, 0);
}

TEST_P(BackgroundTest, MarksAreInsideTheirClickAreasAfterStretching) {
  const Background& background = GetParam();
  const auto pixels = Decode(background.bytes());
  ASSERT_TRUE(pixels);
  // These are the stretch factors from picture to window: for SkinPicture, sx = 400 / 391 ≈ 1.023
  // and sy = 100 / 107 ≈ 0.935.
  const double sx = static_cast<double>(background.window_width) / pixels->width;
  const double sy = static_cast<double>(background.window_height) / pixels->height;

  std::vector<int> inside(background.click_areas.size(), 0);
  int misplaced = 0;
  std::string first_misplaced;
  for (int y = 0; y < pixels->height; ++y) {
    for (int x = 0; x < pixels->width; ++x) {
      if (!pixels->Dark(x, y)) continue;
      // Each dark pixel's centre is mapped into window space, so the last pixel (390, 106) lands
      // at about (399.5, 99.5), still inside the 400 x 100 window.
      const double wx = (x + 0.5) * sx, wy = (y + 0.5) * sy;
      bool in_area = false;
      // No loop break: a pixel counts toward every area that holds it when areas overlap.
      for (std::size_t i = 0; i < background.click_areas.size(); ++i) {
        if (background.click_areas[i].Contains(wx, wy)) {
          in_area = true;
          ++inside[i];
        }
      }
      // A mark outside its click area invites a click that does nothing.
      if (in_area || !background.marks_only.Contains(wx, wy)) continue;
      // The post-increment records only the first misplaced pixel, in picture coordinates, while
      // still counting them all.
      if (misplaced++ == 0) first_misplaced = std::to_string(x) + "," + std::to_string(y);
    }
  }
  EXPECT_EQ(misplaced, 0) << "dark pixels outside the click areas, the first at "
                          << first_misplaced;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    // Each click area needs at least 20 dark pixels, so an area with no mark fails even when
    // nothing is misplaced.
    EXPECT_GE(inside[i], 20) << "no mark in click area " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(EmbeddedPictures, BackgroundTest, testing::ValuesIn(kBackgrounds),
                         [](const auto& info) { return std::string(info.param.name); });

// A status picture is black letters filling a box, on nothing.
struct Status {
  const char* name;
  Bytes (*bytes)();
  // The box, in picture pixels and half-open, where the solid letters should begin and end.
  Box text;
};

const Status kStatuses[] = {
    {"DragHintPicture", resources::DragHintPicture, {38, 35, 364, 68}},
    {"LoadingPicture", resources::LoadingPicture, {122, 35, 273, 68}},
    {"DonePicture", resources::DonePicture, {127, 36, 268, 58}},
};

void PrintTo(const Status& status, std::ostream* out) {
  *out << status.name;
}

class StatusTest : public testing::TestWithParam<Status> {};

TEST_P(StatusTest, IsBlackLettersFillingTheirBoxOnTransparency) {
  const Box& text = GetParam().text;
  const auto pixels = Decode(GetParam().bytes());
  ASSERT_TRUE(pixels);
  // kSlack lets each edge miss by up to 3 pixels, both for the stray-pixel box and for the ink
  // bounds.
  constexpr int kSlack = 3;
  const Box widened{text.x0 - kSlack, text.y0 - kSlack, text.x1 + kSlack, text.y1 + kSlack};

  // The bounds start inverted so the first solid pixel sets all four edges; if no pixel is solid
  // they stay inverted, and the EXPECT_NEAR checks below fail.
  Box ink{pixels->width, pixels->height, 0, 0};
  int strays = 0, coloured = 0, solid = 0;
  for (int y = 0; y < pixels->height; ++y) {
    for (int x = 0; x < pixels->width; ++x) {
      const std::uint8_t alpha = pixels->Alpha(x, y);
      if (alpha == 0) continue;
      strays += !widened.Contains(x, y);
      coloured += !pixels->Dark(x, y);
      // Only alpha 200 and above counts as solid and extends the bounds, so faint edge pixels
      // neither widen the box nor count as ink.
      if (alpha < 200) continue;
      ++solid;
      ink = {std::min(ink.x0, x), std::min(ink.y0, y), std::max(ink.x1, x + 1),
             std::max(ink.y1, y + 1)};
    }
  }
  EXPECT_EQ(strays, 0) << "visible pixels outside the text box";
  EXPECT_EQ(coloured, 0) << "visible pixels that are not black";
  // At least a tenth of the box area must be solid; DonePicture's box is 141 x 22 = 3102 pixels,
  // so it needs 310 solid pixels.
  EXPECT_GE(solid, (text.x1 - text.x0) * (text.y1 - text.y0) / 10) << "letters too faint";
  EXPECT_NEAR(ink.x0, text.x0, kSlack);
  EXPECT_NEAR(ink.y0, text.y0, kSlack);
  EXPECT_NEAR(ink.x1, text.x1, kSlack);
  EXPECT_NEAR(ink.y1, text.y1, kSlack);
}

INSTANTIATE_TEST_SUITE_P(EmbeddedPictures, StatusTest, testing::ValuesIn(kStatuses),
                         [](const auto& info) { return std::string(info.param.name); });

// The pieces are in the status pictures' ink: black on nothing.
class PieceTest : public testing::TestWithParam<Picture> {};

TEST_P(PieceTest, IsBlackInkOnTransparency) {
  // Pieces have no box to fill, so they are checked only for black ink and for at least one pixel
  // with alpha 200 or above.
  const auto pixels = Decode(GetParam().bytes());
  ASSERT_TRUE(pixels);
  int coloured = 0, solid = 0;
  for (int y = 0; y < pixels->height; ++y) {
    for (int x = 0; x < pixels->width; ++x) {
      if (pixels->Alpha(x, y) == 0) continue;
      coloured += !pixels->Dark(x, y);
      solid += pixels->Alpha(x, y) >= 200;
    }
  }
  EXPECT_EQ(coloured, 0) << "visible pixels that are not black";
  EXPECT_GT(solid, 0) << "no solid ink";
}

// Every piece therefore runs in both PictureTest and PieceTest.
INSTANTIATE_TEST_SUITE_P(EmbeddedPieces, PieceTest, testing::ValuesIn(kPieces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
