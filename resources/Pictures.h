#pragma once

#include <cstdint>
#include <span>

// The program's pictures: complete PNG files (8-bit RGBA), embedded at build time.
namespace resources {

std::span<const std::uint8_t> SkinPicture();
std::span<const std::uint8_t> DragHintPicture();
std::span<const std::uint8_t> LoadingPicture();
std::span<const std::uint8_t> DonePicture();
std::span<const std::uint8_t> HelpPicture();

// Pieces of the status pictures composed while running. The glyphs and NotConvertedText share
// one height and baseline, so that laid side by side they make a line of text; the separator
// and the words carry their own blank margins.
std::span<const std::uint8_t> Digit0Glyph();
std::span<const std::uint8_t> Digit1Glyph();
std::span<const std::uint8_t> Digit2Glyph();
std::span<const std::uint8_t> Digit3Glyph();
std::span<const std::uint8_t> Digit4Glyph();
std::span<const std::uint8_t> Digit5Glyph();
std::span<const std::uint8_t> Digit6Glyph();
std::span<const std::uint8_t> Digit7Glyph();
std::span<const std::uint8_t> Digit8Glyph();
std::span<const std::uint8_t> Digit9Glyph();
std::span<const std::uint8_t> SlashGlyph();
std::span<const std::uint8_t> NotConvertedText();
std::span<const std::uint8_t> NothingToConvertText();
// "click for the list", in smaller letters.
std::span<const std::uint8_t> ListHintText();
// The progress bar's outlined track and its fill, the same size: the fill is drawn over the
// track, cut from its left end.
std::span<const std::uint8_t> BarTrackPicture();
std::span<const std::uint8_t> BarFillPicture();
// What a batch saved, "12 shrunk: 48.2 MB -> 6.1 MB": the decimal point, the word after the
// count, the arrow and the units, in the digits' band.
std::span<const std::uint8_t> DotGlyph();
std::span<const std::uint8_t> ShrunkWord();
// The word after the count when the outputs are no JPEG files: "shrunk to WebP:".
std::span<const std::uint8_t> ShrunkToWebpWord();
std::span<const std::uint8_t> ShrunkToAvifWord();
std::span<const std::uint8_t> ShrunkToJxlWord();
std::span<const std::uint8_t> ArrowGlyph();
std::span<const std::uint8_t> BUnit();
std::span<const std::uint8_t> KBUnit();
std::span<const std::uint8_t> MBUnit();
std::span<const std::uint8_t> GBUnit();
// How many items wait for the running batch, "+12 waiting": the sign before the count and the
// word after it, which keeps its descender below the digits' band.
std::span<const std::uint8_t> PlusGlyph();
std::span<const std::uint8_t> WaitingWord();

}  // namespace resources
