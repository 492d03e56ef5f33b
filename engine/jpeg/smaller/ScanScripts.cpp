#include "engine/jpeg/smaller/ScanScripts.h"

#include <algorithm>

namespace dropshrink {
namespace {

jpeg_scan_info Scan(int component, int first, int last, int high, int low) {
  jpeg_scan_info scan{};
  scan.comps_in_scan = 1;
  scan.component_index[0] = component;
  scan.Ss = first;
  scan.Se = last;
  scan.Ah = high;
  scan.Al = low;
  return scan;
}

// Luminance holds most of the bytes; its low bits sent last usually code smallest, but the finest
// qualities send its first bits in two bands and the coarsest send it in one scan. Each part keeps
// only the ways that won on photographs at qualities 40 to 95, the likeliest first, since each
// way costs a trial encode: the ways left out would have saved 0.05% of the bytes.
ScanPart LumaAc() {
  return {{
      {Scan(0, 1, 63, 0, 1), Scan(0, 1, 63, 1, 0)},
      {Scan(0, 1, 5, 0, 2), Scan(0, 6, 63, 0, 2), Scan(0, 1, 63, 2, 1), Scan(0, 1, 63, 1, 0)},
      {Scan(0, 1, 63, 0, 0)},
  }};
}

ScanPart ChromaAc(int component) {
  return {{
      {Scan(component, 1, 63, 0, 0)},
      {Scan(component, 1, 63, 0, 1), Scan(component, 1, 63, 1, 0)},
  }};
}

}  // namespace

std::vector<ScanPart> ScanParts(int components) {
  std::vector<ScanPart> parts;
  // A DC scan of its own for each component coded smallest on every photograph tried.
  ScanPart dc;
  dc.ways.emplace_back();
  for (int c = 0; c < components; ++c) dc.ways[0].push_back(Scan(c, 0, 0, 0, 0));
  parts.push_back(dc);
  parts.push_back(LumaAc());
  for (int c = 1; c < components; ++c) parts.push_back(ChromaAc(c));
  return parts;
}

ScanList Compose(const std::vector<ScanPart>& parts, const std::vector<std::size_t>& ways) {
  ScanList script;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const ScanList& way = parts[p].ways[std::min(ways[p], parts[p].ways.size() - 1)];
    script.insert(script.end(), way.begin(), way.end());
  }
  return script;
}

std::vector<std::size_t> TrialWays(const std::vector<ScanPart>& parts, std::size_t trial) {
  std::vector<std::size_t> ways;
  for (const ScanPart& part : parts) ways.push_back(std::min(trial, part.ways.size() - 1));
  return ways;
}

std::size_t TrialCount(const std::vector<ScanPart>& parts) {
  std::size_t count = 0;
  for (const ScanPart& part : parts) count = std::max(count, part.ways.size());
  return count;
}

bool ScanBytes(const std::uint8_t* data, std::size_t size, std::vector<std::uint64_t>& bytes) {
  bytes.clear();
  std::size_t previousEnd = 0;
  std::size_t at = 2;
  // Header segments up to each start of scan, then its coded data up to the next marker that is
  // not a stuffed byte or a restart.
  while (at + 2 <= size) {
    if (data[at] != 0xFF) return false;
    const std::uint8_t marker = data[at + 1];
    if (marker == 0xD9) return true;
    if (size - at < 4) return false;
    const std::size_t length = static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
    if (length < 2 || size - at - 2 < length) return false;
    at += 2 + length;
    if (marker != 0xDA) continue;
    while (at + 1 < size && !(data[at] == 0xFF && data[at + 1] != 0 &&
                              (data[at + 1] < 0xD0 || data[at + 1] > 0xD7))) {
      ++at;
    }
    bytes.push_back(at - previousEnd);
    previousEnd = at;
  }
  return false;
}

}  // namespace dropshrink
