#include "batch/OptionValues.h"

#include <charconv>

#include "engine/FitSize.h"

namespace dropshrink::batch {
namespace {

constexpr std::uint64_t kKilo = 1024;
constexpr std::uint64_t kMega = 1024 * 1024;

template <typename Number>
bool ReadWhole(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string ParseNumber(std::string_view text, std::string_view what, int lowest, int highest,
                        int& number) {
  int value = 0;
  if (!ReadWhole(text, value) || value < lowest || value > highest) {
    return "invalid " + std::string(what) + " '" + std::string(text) + "': must be " +
           std::to_string(lowest) + " to " + std::to_string(highest);
  }
  number = value;
  return {};
}

std::string ParseBytes(std::string_view text, std::uint64_t& bytes) {
  std::string_view digits = text;
  std::uint64_t unit = 1;
  if (!digits.empty() && (digits.back() == 'K' || digits.back() == 'M')) {
    unit = digits.back() == 'K' ? kKilo : kMega;
    digits.remove_suffix(1);
  }
  std::uint64_t value = 0;
  if (!ReadWhole(digits, value) || value == 0 || value > UINT64_MAX / unit) {
    return "invalid byte count '" + std::string(text) +
           "': must be a whole number from 1, with K or M after it for 1024 or 1048576 bytes";
  }
  bytes = value * unit;
  return {};
}

std::string BytesText(std::uint64_t bytes) {
  if (bytes != 0 && bytes % kMega == 0) return std::to_string(bytes / kMega) + "M";
  if (bytes != 0 && bytes % kKilo == 0) return std::to_string(bytes / kKilo) + "K";
  return std::to_string(bytes);
}

std::string ParseBox(std::string_view text, int& width, int& height) {
  const std::size_t by = text.find('x');
  const std::string error = "invalid box '" + std::string(text) +
                            "': must be WxH or N, each 1 to " + std::to_string(kMaxFitSide);
  int w = 0;
  if (!ParseNumber(text.substr(0, by), "width", 1, kMaxFitSide, w).empty()) return error;
  int h = w;
  if (by != std::string_view::npos &&
      !ParseNumber(text.substr(by + 1), "height", 1, kMaxFitSide, h).empty()) {
    return error;
  }
  width = w;
  height = h;
  return {};
}

std::string BoxText(int width, int height) {
  return width == height ? std::to_string(width)
                         : std::to_string(width) + "x" + std::to_string(height);
}

std::string ParseFormat(std::string_view text, OutputFormat& format) {
  const OutputFormatName* names = FindOutputFormat(text);
  if (names == nullptr) {
    std::string keys;
    const auto all = OutputFormatNames();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (i > 0) keys += i + 1 == all.size() ? " or " : ", ";
      keys += all[i].key;
    }
    return "invalid format '" + std::string(text) + "': must be " + keys;
  }
  format = names->format;
  return {};
}

std::string ParseSwitch(std::string_view text, bool& on) {
  if (text != "true" && text != "false") {
    return "invalid switch '" + std::string(text) + "': must be true or false";
  }
  on = text == "true";
  return {};
}

}  // namespace dropshrink::batch
