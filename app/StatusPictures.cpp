/*
 * Composes the status overlays at run time from embedded image pieces. Each public function makes
 * a 400 x 100 transparent bitmap through Compose, which fetches the loaded PieceCache and runs a
 * drawing lambda on the bitmap's graphics. Text is assembled as a list of piece handles: digits
 * come from AppendDigits and saved-sizes words from AppendText. DrawLine pastes each list into a
 * temporary bitmap and draws it scaled and centred. The progress picture also draws a bar whose
 * filled share comes from FillWidth, and a failed load or draw at any step disposes the bitmap and
 * yields 0.
 */
#include "app/StatusPictures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/window/ImageOwners.h"
#include "resources/Pictures.h"
#include "skin/ImageLoading.h"

namespace app {
namespace {

using platform::GraphicsHandle;
using platform::ImageHandle;
using platform::ImagingStatus;

constexpr int kWidth = 400;
constexpr int kHeight = 100;
constexpr int kBarTop = 72;
constexpr int kCountTop = 82;
// Half size for the count and saved-sizes lines; DrawLine shrinks a line further when this scale
// would still make it wider than kLineMaxWidth.
constexpr double kCountScale = 0.5;
constexpr int kTitleTop = 34;
constexpr int kHintTop = 71;
constexpr int kSizesTop = 72;
// Three lines, evenly spaced under the labels' row: the title, the sizes and the hint.
constexpr int kTitleOverSizesTop = 20;
constexpr int kSizesUnderTitleTop = 56;
constexpr int kHintUnderSizesTop = 77;

// Indexes both kPieceBytes and PieceCache. The ten digits take kDigit0 to kDigit0 + 9, so digit d
// is kDigit0 + d, and kPieceCount sizes both arrays.
enum Piece : std::size_t {
  kDigit0,
  kSlash = kDigit0 + 10,
  kNotConverted,
  kNothingToConvert,
  kListHint,
  kBarTrack,
  kBarFill,
  kLoading,
  kDone,
  kDragHint,
  kDot,
  kShrunk,
  kShrunkToWebp,
  kShrunkToAvif,
  kShrunkToJxl,
  kArrow,
  kBytes,
  kKilobytes,
  kMegabytes,
  kGigabytes,
  kPlus,
  kWaiting,
  kPieceCount,
};

// Must list the loaders in Piece's order. Each entry is a function returning the embedded bytes,
// called again by Load for a piece still missing.
constexpr std::array<std::span<const std::uint8_t> (*)(), kPieceCount> kPieceBytes = {
    resources::Digit0Glyph,
    resources::Digit1Glyph,
    resources::Digit2Glyph,
    resources::Digit3Glyph,
    resources::Digit4Glyph,
    resources::Digit5Glyph,
    resources::Digit6Glyph,
    resources::Digit7Glyph,
    resources::Digit8Glyph,
    resources::Digit9Glyph,
    resources::SlashGlyph,
    resources::NotConvertedText,
    resources::NothingToConvertText,
    resources::ListHintText,
    resources::BarTrackPicture,
    resources::BarFillPicture,
    resources::LoadingPicture,
    resources::DonePicture,
    resources::DragHintPicture,
    resources::DotGlyph,
    resources::ShrunkWord,
    resources::ShrunkToWebpWord,
    resources::ShrunkToAvifWord,
    resources::ShrunkToJxlWord,
    resources::ArrowGlyph,
    resources::BUnit,
    resources::KBUnit,
    resources::MBUnit,
    resources::GBUnit,
    resources::PlusGlyph,
    resources::WaitingWord,
};

// The words of the saved-sizes line that are pieces of their own; a piece may draw several.
constexpr std::array<std::pair<std::string_view, Piece>, 9> kWords = {{
    {"shrunk:", kShrunk},
    {"shrunk to WebP:", kShrunkToWebp},
    {"shrunk to AVIF:", kShrunkToAvif},
    {"shrunk to JPEG XL:", kShrunkToJxl},
    {"->", kArrow},
    {"B", kBytes},
    {"KB", kKilobytes},
    {"MB", kMegabytes},
    {"GB", kGigabytes},
}};

// The embedded pieces as images, each loaded once.
class PieceCache {
 public:
  PieceCache() = default;
  PieceCache(const PieceCache&) = delete;
  PieceCache& operator=(const PieceCache&) = delete;
  ~PieceCache() {
    for (ImageHandle image : images_) {
      if (image != 0) platform::DisposeImage(image);
    }
  }

  // Loads the pieces still missing; false while one cannot be loaded.
  bool Load() {
    // Stops at the first piece that fails, leaving it and later missing ones 0 and keeping those
    // already loaded, so the next call retries only the rest.
    for (std::size_t i = 0; i < kPieceCount; ++i) {
      if (images_[i] == 0) images_[i] = skin::LoadImageFromBytes(kPieceBytes[i]());
      if (images_[i] == 0) return false;
    }
    return true;
  }

  ImageHandle operator[](std::size_t piece) const { return images_[piece]; }

 private:
  // A handle of 0 marks a piece not yet loaded.
  std::array<ImageHandle, kPieceCount> images_{};
};

// First reached after the image store made an image, so the store, a static too, outlives it.
const PieceCache* LoadedPieces() {
  // Built on the first call. Later calls still run Load, which only touches missing pieces, and
  // nullptr while any is missing makes Compose return 0.
  static PieceCache cache;
  return cache.Load() ? &cache : nullptr;
}

// Draws the image at its own pixel size with its top-left corner at x, y; false when its size
// cannot be read or the draw does not report Ok.
bool DrawWhole(GraphicsHandle graphics, ImageHandle image, int x, int y) {
  const std::optional<platform::Size> size = platform::GetImagePixelSize(image);
  return size &&
         platform::DrawImagePart(graphics, image, static_cast<float>(x), static_cast<float>(y),
                                 {0, 0, size->width, size->height}) == ImagingStatus::Ok;
}

// The pieces laid into one line (see the header), drawn centred across the picture from `top`.
bool DrawLine(GraphicsHandle graphics, std::span<const ImageHandle> pieces, double scale, int top) {
  std::vector<platform::Size> sizes;
  // Starting at minus one gap leaves n - 1 gaps for n pieces: widths 10, 12 and 8 give -2 + 12 +
  // 14 + 10 = 34, which is 30 + 2 * 2.
  int width = -kLineSpacing;
  int height = 0;
  for (ImageHandle piece : pieces) {
    const std::optional<platform::Size> size = platform::GetImagePixelSize(piece);
    if (!size) return false;
    sizes.push_back(*size);
    width += size->width + kLineSpacing;
    height = std::max(height, size->height);
  }
  // An empty list leaves width -2 and height 0, so no bitmap is made for it.
  if (width <= 0 || height <= 0) return false;

  // OwnedImage disposes the temporary line on every return below.
  platform::OwnedImage line(platform::CreateBitmap(width, height).image);
  if (line.Get() == 0) return false;
  {
    platform::OwnedGraphics lineGraphics(platform::GetImageGraphics(line.Get()).graphics);
    if (lineGraphics.Get() == 0) return false;
    int x = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (platform::DrawImagePart(lineGraphics.Get(), pieces[i], static_cast<float>(x), 0,
                                  {0, 0, sizes[i].width, sizes[i].height}) != ImagingStatus::Ok) {
        return false;
      }
      x += sizes[i].width + kLineSpacing;
    }
  }
  const double fit = std::min(scale, static_cast<double>(kLineMaxWidth) / width);
  // At least one pixel each way, however small the fit.
  const long drawnWidth = std::max(1L, std::lround(width * fit));
  const long drawnHeight = std::max(1L, std::lround(height * fit));
  return platform::DrawImageRect(graphics, line.Get(),
                                 static_cast<float>((kWidth - drawnWidth) / 2),
                                 static_cast<float>(top), static_cast<float>(drawnWidth),
                                 static_cast<float>(drawnHeight)) == ImagingStatus::Ok;
}

void AppendDigits(std::vector<ImageHandle>& line, const PieceCache& pieces, std::size_t number) {
  // digits10 + 1 characters hold every size_t value, which may have one digit more than digits10.
  // to_chars writes no terminator, so the loop stops at the pointer it returns.
  std::array<char, std::numeric_limits<std::size_t>::digits10 + 1> text;
  const char* end = std::to_chars(text.data(), text.data() + text.size(), number).ptr;
  for (const char* digit = text.data(); digit != end; ++digit) {
    line.push_back(pieces[kDigit0 + static_cast<std::size_t>(*digit - '0')]);
  }
}

// The pieces of a saved-sizes line, word by word (spaces are the pieces' own margins); false for
// a word no piece draws.
bool AppendText(std::vector<ImageHandle>& line, const PieceCache& pieces, std::string_view text) {
  while (!text.empty()) {
    // A listed word counts only when a space or the end of the text follows it. For "12 shrunk:
    // 48.2 MB", "12" gives digits 1 and 2, "shrunk:" gives kShrunk, "48.2" gives 4, 8, the dot and
    // 2, and "MB" gives kMegabytes.
    const auto* named = std::ranges::find_if(kWords, [text](const auto& word) {
      return text.starts_with(word.first) &&
             (text.size() == word.first.size() || text[word.first.size()] == ' ');
    });
    if (named != kWords.end()) {
      line.push_back(pieces[named->second]);
      // Drops the word and the space after it; the min keeps a word at the very end from
      // overrunning.
      text.remove_prefix(std::min(named->first.size() + 1, text.size()));
      continue;
    }
    // With no space left find gives npos, clamped to the size, so the last word takes the rest;
    // consecutive spaces give empty words that add nothing.
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    for (char c : word) {
      if (c == '.') {
        line.push_back(pieces[kDot]);
      } else if (c >= '0' && c <= '9') {
        line.push_back(pieces[kDigit0 + static_cast<std::size_t>(c - '0')]);
      } else {
        // Any other character fails the whole line, and with it the picture.
        return false;
      }
    }
  }
  return true;
}

bool DrawSizes(GraphicsHandle graphics, const PieceCache& pieces, std::string_view sizes, int top) {
  std::vector<ImageHandle> line;
  return AppendText(line, pieces, sizes) && DrawLine(graphics, line, kCountScale, top);
}

// Columns of a bar `width` wide that `done` of `total` fill, rounded down. Both are halved while
// their product with the width would overflow, which keeps the share to within a column.
int FillWidth(std::size_t done, std::size_t total, int width) {
  // Nothing is filled for an empty total or a bar of no width.
  if (total == 0 || width <= 0) return 0;
  const auto columns = static_cast<std::size_t>(width);
  done = std::min(done, total);
  // done never exceeds total, so checking total * columns is enough; each halving roughly halves
  // the product until it fits.
  while (total > std::numeric_limits<std::size_t>::max() / columns) {
    done /= 2;
    total /= 2;
  }
  // For done 3 of total 8 on a 300-column bar, 900 / 8 = 112 columns.
  return static_cast<int>(done * columns / total);
}

// A new transparent picture with `draw` (graphics, pieces) -> bool drawn on it; 0 when either
// fails. The picture's graphics are gone before it is handed over.
template <typename Draw>
ImageHandle Compose(Draw draw) {
  // Made before the pieces are fetched, and disposed below if they cannot be loaded or any drawing
  // fails.
  const ImageHandle picture = platform::CreateBitmap(kWidth, kHeight).image;
  if (picture == 0) return 0;
  const PieceCache* pieces = LoadedPieces();
  bool drawn = false;
  if (pieces != nullptr) {
    // The graphics are released at the end of this block, before the picture is returned or
    // disposed.
    platform::OwnedGraphics graphics(platform::GetImageGraphics(picture).graphics);
    drawn = graphics.Get() != 0 && draw(graphics.Get(), *pieces);
  }
  if (drawn) return picture;
  platform::DisposeImage(picture);
  return 0;
}

bool DrawListHint(GraphicsHandle graphics, const PieceCache& pieces, int top = kHintTop) {
  const ImageHandle hint = pieces[kListHint];
  // A single piece at full scale, still capped at kLineMaxWidth.
  return DrawLine(graphics, std::span(&hint, 1), 1.0, top);
}

// An embedded status picture with the sizes line under its ink.
ImageHandle WithSizes(Piece picture, std::string_view sizes) {
  return Compose([&](GraphicsHandle graphics, const PieceCache& pieces) {
    // The embedded picture sits at its own size from the corner, with the saved-sizes line over it
    // from kSizesTop.
    return DrawWhole(graphics, pieces[picture], 0, 0) &&
           DrawSizes(graphics, pieces, sizes, kSizesTop);
  });
}

}  // namespace

platform::ImageHandle ProgressPicture(std::size_t done, std::size_t total, std::size_t waiting) {
  // Clamped here so the count line agrees with the bar.
  done = std::min(done, total);
  return Compose([&](GraphicsHandle graphics, const PieceCache& pieces) {
    // The fill is cut to the track's height and to fill columns from the left, so it is sized by
    // the track, not by its own size.
    const std::optional<platform::Size> bar = platform::GetImagePixelSize(pieces[kBarTrack]);
    if (!bar || !DrawWhole(graphics, pieces[kLoading], 0, 0)) return false;
    const int barLeft = (kWidth - bar->width) / 2;
    if (!DrawWhole(graphics, pieces[kBarTrack], barLeft, kBarTop)) return false;
    const int fill = FillWidth(done, total, bar->width);
    // A fill of 0 columns draws nothing instead of an empty part.
    if (fill > 0 && platform::DrawImagePart(graphics, pieces[kBarFill], static_cast<float>(barLeft),
                                            static_cast<float>(kBarTop),
                                            {0, 0, fill, bar->height}) != ImagingStatus::Ok) {
      return false;
    }
    // For done 3, total 10 and waiting 2 the pieces are 3, /, 1, 0, +, 2 and the waiting word.
    std::vector<ImageHandle> count;
    AppendDigits(count, pieces, done);
    count.push_back(pieces[kSlash]);
    AppendDigits(count, pieces, total);
    if (waiting > 0) {
      count.push_back(pieces[kPlus]);
      AppendDigits(count, pieces, waiting);
      count.push_back(pieces[kWaiting]);
    }
    return DrawLine(graphics, count, kCountScale, kCountTop);
  });
}

platform::ImageHandle DoneWithSizesPicture(std::string_view sizes) {
  return WithSizes(kDone, sizes);
}

platform::ImageHandle DragHintWithSizesPicture(std::string_view sizes) {
  return WithSizes(kDragHint, sizes);
}

platform::ImageHandle NotConvertedPicture(std::size_t count, std::string_view sizes) {
  // Returns before any bitmap is made.
  if (count == 0) return 0;
  return Compose([&](GraphicsHandle graphics, const PieceCache& pieces) {
    std::vector<ImageHandle> title;
    AppendDigits(title, pieces, count);
    title.push_back(pieces[kNotConverted]);
    // Without a saved-sizes line the title and hint keep their default tops; with one, all three
    // lines move to the evenly spaced tops.
    if (sizes.empty())
      return DrawLine(graphics, title, 1.0, kTitleTop) && DrawListHint(graphics, pieces);
    return DrawLine(graphics, title, 1.0, kTitleOverSizesTop) &&
           DrawSizes(graphics, pieces, sizes, kSizesUnderTitleTop) &&
           DrawListHint(graphics, pieces, kHintUnderSizesTop);
  });
}

platform::ImageHandle NothingToConvertPicture() {
  return Compose([](GraphicsHandle graphics, const PieceCache& pieces) {
    const ImageHandle title = pieces[kNothingToConvert];
    return DrawLine(graphics, std::span(&title, 1), 1.0, kTitleTop) &&
           DrawListHint(graphics, pieces);
  });
}

}  // namespace app
