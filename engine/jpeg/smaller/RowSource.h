#pragma once

#include <cstdint>

namespace dropshrink {

// The rows of the picture to encode, top row first: 24-bit RGB triples for colour, one byte a
// pixel for grey. Asked for in order from 0, each once; a row stays valid until the next call.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual const std::uint8_t* Row(std::int32_t y) = 0;
  // Every row has been read: a source not needed afterwards may let its memory go before the
  // encoder takes its own.
  virtual void AllRead() {}
};

}  // namespace dropshrink
