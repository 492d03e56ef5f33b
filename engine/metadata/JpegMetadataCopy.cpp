#include "engine/metadata/JpegMetadataCopy.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "engine/metadata/SegmentHeaders.h"

namespace dropshrink {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kApp1 = 0xE1;
// Real files have a few hundred segments before their first scan at most (255 profile chunks);
// past this many the search stops, with what it found, so a file of nothing but empty segments
// costs no more than a moment.
constexpr int kMostSegments = 65536;

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool StartsWith(const std::vector<std::uint8_t>& payload, std::string_view header) {
  return payload.size() >= header.size() &&
         std::string_view(reinterpret_cast<const char*>(payload.data()), header.size()) == header;
}

// The marker code after the next 0xFF (and any fill bytes); empty optional at the file's end or
// where no marker is.
std::optional<std::uint8_t> NextMarker(std::FILE* file) {
  if (std::fgetc(file) != kMarker) return std::nullopt;
  int code = std::fgetc(file);
  while (code == kMarker) code = std::fgetc(file);
  if (code == EOF) return std::nullopt;
  return static_cast<std::uint8_t>(code);
}

// Markers that stand alone, without a length: TEM and the restart markers.
bool StandsAlone(std::uint8_t code) {
  return code == 0x01 || (code >= 0xD0 && code <= 0xD7);
}

void AppendSegment(std::vector<std::uint8_t>& copy, const std::vector<std::uint8_t>& payload) {
  const std::size_t length = payload.size() + 2;
  copy.insert(copy.end(), {kMarker, kApp1, static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(length & 0xFF)});
  copy.insert(copy.end(), payload.begin(), payload.end());
}

}  // namespace

std::optional<std::vector<std::uint8_t>> JpegMetadataCopy(const char* path) {
  const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path, "rb"));
  if (file == nullptr || NextMarker(file.get()) != kStartOfImage) return std::nullopt;
  std::vector<std::uint8_t> copy = {kMarker, kStartOfImage};
  bool exif = false;
  bool xmp = false;
  for (int segment = 0; segment < kMostSegments && !(exif && xmp); ++segment) {
    const std::optional<std::uint8_t> code = NextMarker(file.get());
    if (!code || *code == kStartOfScan || *code == kEndOfImage) break;
    if (StandsAlone(*code)) continue;
    const int high = std::fgetc(file.get());
    const int low = std::fgetc(file.get());
    if (high == EOF || low == EOF || (high << 8 | low) < 2) break;
    const auto bytes = static_cast<std::size_t>((high << 8 | low) - 2);
    if (*code != kApp1) {
      if (std::fseek(file.get(), static_cast<long>(bytes), SEEK_CUR) != 0) break;
      continue;
    }
    std::vector<std::uint8_t> payload(bytes);
    if (std::fread(payload.data(), 1, bytes, file.get()) != bytes) break;
    if (!exif && StartsWith(payload, kExifHeader)) {
      exif = true;
      AppendSegment(copy, payload);
    } else if (!xmp && StartsWith(payload, kXmpHeader)) {
      xmp = true;
      AppendSegment(copy, payload);
    }
  }
  copy.insert(copy.end(), {kMarker, kEndOfImage});
  return copy;
}

}  // namespace dropshrink
