/*
 * Strips a known header from the front of a JPEG APP1 payload and gives the bytes behind it as a
 * view into the payload's own storage. An empty view means the payload is not of that kind.
 */
#include "engine/App1Payloads.h"

#include <algorithm>
#include <string_view>

#include "engine/metadata/SegmentHeaders.h"

namespace dropshrink {
namespace {

std::span<const std::uint8_t> After(const std::vector<std::uint8_t>& app1,
                                    std::string_view header) {
  // A payload that is only the header gives an empty view as well, so a non-empty result always
  // holds at least one byte.
  if (app1.size() <= header.size() || !std::equal(header.begin(), header.end(), app1.begin())) {
    return {};
  }
  return std::span<const std::uint8_t>(app1).subspan(header.size());
}

}  // namespace

std::span<const std::uint8_t> ExifTiffOf(const std::vector<std::uint8_t>& app1) {
  return After(app1, kExifHeader);
}

std::span<const std::uint8_t> XmpPacketOf(const std::vector<std::uint8_t>& app1) {
  return After(app1, kXmpHeader);
}

}  // namespace dropshrink
