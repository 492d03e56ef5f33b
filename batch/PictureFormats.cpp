#include "batch/PictureFormats.h"

#include <algorithm>
#include <array>
#include <vector>

namespace dropshrink::batch {
namespace {

constexpr std::string_view kJpeg[] = {".jpg", ".jpeg"};
constexpr std::string_view kBmp[] = {".bmp"};
constexpr std::string_view kTiff[] = {".tif", ".tiff"};
constexpr std::string_view kPng[] = {".png"};
constexpr std::string_view kPcx[] = {".pcx"};
constexpr std::string_view kPcd[] = {".pcd"};
constexpr std::string_view kHeic[] = {".heic", ".heif"};
constexpr std::string_view kAvif[] = {".avif"};
constexpr std::string_view kWebp[] = {".webp"};

constexpr std::string_view kJpegTypes[] = {"image/jpeg"};
// Older desktops know BMP by the unofficial names only.
constexpr std::string_view kBmpTypes[] = {"image/bmp", "image/x-bmp", "image/x-ms-bmp"};
constexpr std::string_view kTiffTypes[] = {"image/tiff"};
constexpr std::string_view kPngTypes[] = {"image/png"};
constexpr std::string_view kPcxTypes[] = {"image/vnd.zbrush.pcx", "image/x-pcx"};
constexpr std::string_view kPcdTypes[] = {"image/x-photo-cd"};
constexpr std::string_view kHeicTypes[] = {"image/heic", "image/heif"};
constexpr std::string_view kAvifTypes[] = {"image/avif"};
constexpr std::string_view kWebpTypes[] = {"image/webp"};

constexpr std::array<PictureFormat, 9> kFormats = {{
    {"JPEG", kJpeg, kJpegTypes},
    {"BMP", kBmp, kBmpTypes},
    {"TIFF", kTiff, kTiffTypes},
    {"PNG", kPng, kPngTypes},
    {"PCX", kPcx, kPcxTypes},
    {"Photo CD", kPcd, kPcdTypes},
    {"HEIC", kHeic, kHeicTypes},
    {"AVIF", kAvif, kAvifTypes},
    {"WebP", kWebp, kWebpTypes},
}};

// ASCII only: the suffixes are ASCII, and a byte of a multi-byte character never equals one.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Joined(const std::vector<std::string_view>& words, std::string_view between,
                   std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? last : between;
    text += words[i];
  }
  return text;
}

}  // namespace

std::span<const PictureFormat> PictureFormats() {
  return kFormats;
}

bool IsSupportedImage(std::string_view path) {
  return std::ranges::any_of(kFormats, [path](const PictureFormat& format) {
    return std::ranges::any_of(format.suffixes, [path](std::string_view suffix) {
      return path.size() >= suffix.size() &&
             std::ranges::equal(path.substr(path.size() - suffix.size()), suffix,
                                [](char a, char b) { return Lower(a) == b; });
    });
  });
}

std::string SuffixList(std::string_view between, std::string_view last) {
  std::vector<std::string_view> suffixes;
  for (const PictureFormat& format : kFormats) {
    suffixes.insert(suffixes.end(), format.suffixes.begin(), format.suffixes.end());
  }
  return Joined(suffixes, between, last);
}

std::string FormatList(std::string_view between, std::string_view last) {
  std::vector<std::string_view> names;
  for (const PictureFormat& format : kFormats) names.push_back(format.name);
  return Joined(names, between, last);
}

}  // namespace dropshrink::batch
