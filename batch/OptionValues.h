#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/OutputFormat.h"

namespace dropshrink::batch {

// The values options take, read the one way for the command line and for the window's settings
// file. Each parser returns why the text was refused, and leaves its target alone then; an empty
// text back means it was taken.

// A whole number from `lowest` to `highest`; `what` names it in the refusal.
std::string ParseNumber(std::string_view text, std::string_view what, int lowest, int highest,
                        int& number);

// Digits, then K for units of 1024 bytes or M for units of 1048576; from 1 to what 64 bits hold.
std::string ParseBytes(std::string_view text, std::uint64_t& bytes);
// The shortest text ParseBytes reads back as `bytes`: 500K, 2M, 1000.
std::string BytesText(std::uint64_t bytes);

// "WxH", or "N" for a box of N by N; each side 1 to kMaxFitSide.
std::string ParseBox(std::string_view text, int& width, int& height);
// "N" for a square box, else "WxH".
std::string BoxText(int width, int height);

// An output format's key: "jpeg", "webp", "avif" or "jxl".
std::string ParseFormat(std::string_view text, OutputFormat& format);

// "true" or "false", as a settings file spells a switch.
std::string ParseSwitch(std::string_view text, bool& on);

}  // namespace dropshrink::batch
