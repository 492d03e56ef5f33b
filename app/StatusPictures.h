#pragma once

#include <cstddef>
#include <string_view>

#include "platform/window/Imaging.h"

// Status overlays composed at run time, 400 x 100 and transparent like the embedded ones, in their
// hand-written style. Each returns a new image the caller owns (dispose it with
// platform::DisposeImage), 0 when it could not be made. Call them on the user-interface thread:
// the embedded pieces are loaded at the first call and kept until the program ends.
//
// Text is made of the embedded pieces laid side by side from the left, each at its own width,
// kLineSpacing pixels apart, into a line as high as its pieces. The line is drawn scaled by its
// preferred scale, or less when it would be wider than kLineMaxWidth, to a size rounded to
// whole pixels, centred across the picture (left = (400 - scaled width) / 2) at a fixed top.
// Lines and their tops: the count "done / total" (digits, SlashGlyph, digits) at half size from
// y 82 under the bar; "<count> not converted" (digits, NotConvertedText) at full size from y 34,
// or from y 20 over a saved-sizes line; NothingToConvertText alone from y 34; ListHintText alone
// at full size from y 71, or from y 77 under a saved-sizes line; the saved-sizes line ("12
// shrunk: 48.2 MB -> 6.1 MB": digits, DotGlyph, ShrunkWord, ArrowGlyph and the units) at half
// size from y 72 under DonePicture's and DragHintPicture's ink, from y 56 under a title; after
// the count, while items wait, "+<waiting> waiting" (PlusGlyph, digits, WaitingWord).
// The bar: BarTrackPicture centred across the picture at y 72, and over it the left
// width * done / total columns of BarFillPicture (rounded down).
namespace app {

inline constexpr int kLineSpacing = 2;
inline constexpr int kLineMaxWidth = 368;

// LoadingPicture with a bar and "done / total" below its ink; done is taken as at most total.
// With items waiting for the batch, the line goes on with "+<waiting> waiting".
platform::ImageHandle ProgressPicture(std::size_t done, std::size_t total, std::size_t waiting = 0);
// DonePicture, and DragHintPicture, with what the batch saved under its ink: `sizes` is a
// SavedText.
platform::ImageHandle DoneWithSizesPicture(std::string_view sizes);
platform::ImageHandle DragHintWithSizesPicture(std::string_view sizes);
// "3 not converted" (count >= 1; 0 for a count of 0), what the converted ones saved (a SavedText,
// or "" for none) and a small hint that a click lists them.
platform::ImageHandle NotConvertedPicture(std::size_t count, std::string_view sizes = {});
// "Nothing to convert", with the same small hint.
platform::ImageHandle NothingToConvertPicture();

}  // namespace app
