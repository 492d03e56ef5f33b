#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace dropshrink {

using ScanList = std::vector<jpeg_scan_info>;

// Ways to send one part of a progressive picture: the DC of every component, or one component's
// AC. A part's scans take the same bytes whatever the other parts do, since every scan carries its
// own Huffman tables; so the smallest file takes the smallest way of each part.
struct ScanPart {
  std::vector<ScanList> ways;
};

// The parts of a picture of `components` (1 or 3) and their ways; DC first, as decoders need.
std::vector<ScanPart> ScanParts(int components);

// The script that sends part p the way ways[p] (clamped to the part's last way).
ScanList Compose(const std::vector<ScanPart>& parts, const std::vector<std::size_t>& ways);

// The ways of trial t: every part's t-th way, or its last; trials needed to try every way.
std::vector<std::size_t> TrialWays(const std::vector<ScanPart>& parts, std::size_t trial);
std::size_t TrialCount(const std::vector<ScanPart>& parts);

// The bytes of each scan of a complete JPEG stream: from the end of the previous scan's coded data
// (the stream's start for the first) to the end of its own. False when the stream is not one that
// libjpeg would have written.
bool ScanBytes(const std::uint8_t* data, std::size_t size, std::vector<std::uint64_t>& bytes);

}  // namespace dropshrink
