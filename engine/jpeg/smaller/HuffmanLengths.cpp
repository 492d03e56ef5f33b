#include "engine/jpeg/smaller/HuffmanLengths.h"

#include <algorithm>
#include <cstddef>

namespace dropshrink {

CodeLengths LengthsOf(const JHUFF_TBL& table) {
  CodeLengths lengths{};
  std::size_t next = 0;
  for (std::size_t bits = 1; bits <= 16; ++bits) {
    for (int i = 0; i < table.bits[bits] && next < 256; ++i) {
      lengths[table.huffval[next++]] = static_cast<std::uint8_t>(bits);
    }
  }
  return lengths;
}

CodeLengths OptimalLengths(const SymbolCounts& counts) {
  // Symbol 256 is a placeholder counted once, which takes the all-ones code away from the real
  // symbols; the tree is built by joining the two least frequent groups, as the standard's own
  // procedure does.
  constexpr std::size_t kSymbols = 257;
  std::array<std::uint64_t, kSymbols> frequency{};
  std::copy(counts.begin(), counts.end(), frequency.begin());
  frequency[256] = 1;
  std::array<int, kSymbols> size{};
  std::array<int, kSymbols> others;
  others.fill(-1);
  for (;;) {
    int least = -1;
    int second = -1;
    for (std::size_t i = 0; i < kSymbols; ++i) {
      if (frequency[i] == 0) continue;
      const int s = static_cast<int>(i);
      if (least < 0 || frequency[i] <= frequency[static_cast<std::size_t>(least)]) {
        second = least;
        least = s;
      } else if (second < 0 || frequency[i] <= frequency[static_cast<std::size_t>(second)]) {
        second = s;
      }
    }
    if (second < 0) break;
    frequency[static_cast<std::size_t>(least)] += frequency[static_cast<std::size_t>(second)];
    frequency[static_cast<std::size_t>(second)] = 0;
    int s = least;
    for (;;) {
      ++size[static_cast<std::size_t>(s)];
      if (others[static_cast<std::size_t>(s)] < 0) break;
      s = others[static_cast<std::size_t>(s)];
    }
    others[static_cast<std::size_t>(s)] = second;
    s = second;
    for (;;) {
      ++size[static_cast<std::size_t>(s)];
      if (others[static_cast<std::size_t>(s)] < 0) break;
      s = others[static_cast<std::size_t>(s)];
    }
  }
  // 257 symbols make a tree at most 256 deep.
  std::array<int, 258> bits{};
  for (std::size_t i = 0; i < kSymbols; ++i) {
    if (size[i] > 0) ++bits[static_cast<std::size_t>(size[i])];
  }
  // Moves codes longer than 16 bits up, two leaves at a time, keeping the code complete.
  for (int i = 257; i > 16; --i) {
    while (bits[static_cast<std::size_t>(i)] > 0) {
      int j = i - 2;
      while (bits[static_cast<std::size_t>(j)] == 0) --j;
      bits[static_cast<std::size_t>(i)] -= 2;
      ++bits[static_cast<std::size_t>(i - 1)];
      bits[static_cast<std::size_t>(j + 1)] += 2;
      --bits[static_cast<std::size_t>(j)];
    }
  }
  // The placeholder held one of the longest codes.
  int longest = 16;
  while (longest > 0 && bits[static_cast<std::size_t>(longest)] == 0) --longest;
  if (longest > 0) --bits[static_cast<std::size_t>(longest)];

  // Symbols from the shortest code to the longest, the more frequent first among equals, since
  // limiting the depth may split codes of one length between two; then the lengths handed out in
  // that order.
  std::array<int, 256> order{};
  for (int i = 0; i < 256; ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int sa = size[static_cast<std::size_t>(a)];
    const int sb = size[static_cast<std::size_t>(b)];
    if ((sa == 0) != (sb == 0)) return sb == 0;
    if (sa != sb) return sa < sb;
    return counts[static_cast<std::size_t>(a)] > counts[static_cast<std::size_t>(b)];
  });
  CodeLengths lengths{};
  std::size_t next = 0;
  int used = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int k = 0; k < bits[static_cast<std::size_t>(length)]; ++k) {
      const int symbol = order[next++];
      if (size[static_cast<std::size_t>(symbol)] == 0) continue;
      lengths[static_cast<std::size_t>(symbol)] = static_cast<std::uint8_t>(length);
      used = std::max(used, length);
    }
  }
  const auto unseen = static_cast<std::uint8_t>(std::min(used + 1, 17));
  for (std::uint8_t& length : lengths) {
    if (length == 0) length = unseen;
  }
  return lengths;
}

}  // namespace dropshrink
