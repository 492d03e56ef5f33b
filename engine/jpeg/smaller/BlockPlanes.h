#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace dropshrink {

// One component's blocks, laid out as libjpeg lays them out for the same picture with its default
// sampling: luminance 2 x 2 against each chroma component for colour, one component for grey.
// The plane is stored rounded up to whole MCUs, as libjpeg reads it.
struct PlaneGeometry {
  std::int32_t hSamp = 1;
  std::int32_t vSamp = 1;
  std::uint32_t widthInBlocks = 0;
  std::uint32_t heightInBlocks = 0;
  std::uint32_t storedWidth = 0;
  std::uint32_t storedHeight = 0;
};

// The DCT blocks of a picture, first unquantised (every coefficient eight times its orthonormal
// value, as libjpeg's own forward transform scales it), then quantised in place by the last pass,
// so one picture's coefficients are held once. Natural (row by row) order; blocks outside the
// picture stay zero.
class BlockPlanes {
 public:
  // False when the picture's blocks do not fit in memory; nothing is then held.
  bool Allocate(std::int32_t components, std::uint32_t width, std::uint32_t height);

  std::int32_t Components() const { return components_; }
  const PlaneGeometry& Geometry(std::int32_t component) const {
    return geometry_[static_cast<std::size_t>(component)];
  }
  std::int16_t* Block(std::int32_t component, std::uint32_t row, std::uint32_t column) {
    const PlaneGeometry& g = Geometry(component);
    return data_.get() + first_[static_cast<std::size_t>(component)] +
           (static_cast<std::size_t>(row) * g.storedWidth + column) * 64;
  }
  const std::int16_t* Block(std::int32_t component, std::uint32_t row, std::uint32_t column) const {
    return const_cast<BlockPlanes*>(this)->Block(component, row, column);
  }

 private:
  std::int32_t components_ = 0;
  std::array<PlaneGeometry, 3> geometry_{};
  std::array<std::size_t, 3> first_{};
  std::unique_ptr<std::int16_t[]> data_;
};

}  // namespace dropshrink
