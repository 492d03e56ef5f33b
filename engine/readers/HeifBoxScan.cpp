#include "engine/readers/HeifBoxScan.h"

#include <optional>
#include <vector>

namespace dropshrink {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint64_t kBoxHeaderBytes = 8;
constexpr std::uint64_t kLargeSizeBytes = 8;
constexpr std::uint64_t kFullBoxBytes = 4;
// An infe of version 2: its full box header, item id, protection index, type and empty name.
constexpr std::uint64_t kSmallestItemInfo = 8 + 4 + 2 + 2 + 4 + 1;

constexpr std::uint32_t FourCc(const char (&name)[5]) {
  return static_cast<std::uint32_t>(name[0]) << 24 | static_cast<std::uint32_t>(name[1]) << 16 |
         static_cast<std::uint32_t>(name[2]) << 8 | static_cast<std::uint32_t>(name[3]);
}

// Reads big-endian fields in order; a read past the block gives 0 and marks the reader overrun.
class BigEndianReader {
 public:
  explicit BigEndianReader(Bytes block) : block_(block) {}

  std::uint64_t Take(std::uint64_t bytes) {
    if (overrun_ || bytes > Left()) {
      overrun_ = true;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < bytes; ++i) value = value << 8 | block_[offset_ + i];
    offset_ += bytes;
    return value;
  }
  bool Ok() const { return !overrun_; }
  std::uint64_t Left() const { return block_.size() - offset_; }

 private:
  Bytes block_;
  std::size_t offset_ = 0;
  bool overrun_ = false;
};

struct Box {
  std::uint32_t type = 0;
  // What follows the box's header.
  Bytes payload;
};

// The boxes of `block` in order, or the failure of the first that does not fit: past the end of a
// top-level block the file was cut; past a parent's end a size is wrong.
class BoxWalk {
 public:
  BoxWalk(Bytes block, Failure overrun) : block_(block), overrun_(overrun) {}

  // False at the end of the block or at a failure.
  bool Next(Box& box) {
    const std::uint64_t left = block_.size() - at_;
    if (left == 0 || failure_ != Failure::None) return false;
    if (left < kBoxHeaderBytes) return Stop(overrun_);
    BigEndianReader header(block_.subspan(at_));
    std::uint64_t size = header.Take(4);
    box.type = static_cast<std::uint32_t>(header.Take(4));
    std::uint64_t headerBytes = kBoxHeaderBytes;
    if (size == 1) {
      size = header.Take(kLargeSizeBytes);
      headerBytes += kLargeSizeBytes;
      if (!header.Ok()) return Stop(overrun_);
    } else if (size == 0) {
      size = left;
    }
    if (size < headerBytes) return Stop(Failure::Corrupt);
    if (size > left) return Stop(overrun_);
    box.payload = block_.subspan(at_ + headerBytes, size - headerBytes);
    at_ += size;
    return true;
  }
  Failure LastFailure() const { return failure_; }

 private:
  bool Stop(Failure failure) {
    failure_ = failure;
    return false;
  }

  Bytes block_;
  Failure overrun_;
  std::uint64_t at_ = 0;
  Failure failure_ = Failure::None;
};

// Where an item's first extent lies, and in how many extents it is stored.
struct ItemPlace {
  std::uint32_t id = 0;
  bool inIdat = false;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t extents = 0;
};

class MetaScan {
 public:
  explicit MetaScan(Bytes file) : file_(file) {}

  HeifScan Run(Bytes meta) {
    if (meta.size() < kFullBoxBytes) return {Failure::Corrupt};
    BoxWalk walk(meta.subspan(kFullBoxBytes), Failure::Corrupt);
    Box iloc;
    for (Box box; walk.Next(box);) {
      if (box.type == FourCc("iinf") && !ItemInfos(box.payload)) return result_;
      if (box.type == FourCc("iprp") && !Properties(box.payload)) return result_;
      if (box.type == FourCc("idat")) idat_ = box.payload;
      if (box.type == FourCc("iloc")) iloc = box;
    }
    if (walk.LastFailure() != Failure::None) return {walk.LastFailure()};
    // After the walk, which found the idat the locations may point into.
    if (iloc.type != 0 && !Locations(iloc.payload)) return result_;
    for (const std::uint32_t grid : grids_) {
      if (!Grid(grid)) return result_;
    }
    return result_;
  }

 private:
  bool Fail(Failure failure) {
    result_.failure = failure;
    return false;
  }

  bool FailTooLarge(std::uint64_t width, std::uint64_t height) {
    result_ = {Failure::TooLarge, width, height};
    return false;
  }

  // A count its box cannot hold is damage; one beyond the bound, a file this program refuses.
  bool CheckCount(std::uint64_t count, std::uint64_t bytesLeft, std::uint64_t smallestEntry) {
    if (count > bytesLeft / smallestEntry) return Fail(Failure::Corrupt);
    if (count > kMaxHeifItems) return Fail(Failure::Unsupported);
    return true;
  }

  bool CheckSize(std::uint64_t width, std::uint64_t height) {
    return IsHeifSizeAllowed(width, height) || FailTooLarge(width, height);
  }

  bool ItemInfos(Bytes iinf) {
    BigEndianReader header(iinf);
    const std::uint64_t version = header.Take(kFullBoxBytes) >> 24;
    const std::uint64_t count = header.Take(version == 0 ? 2 : 4);
    if (!header.Ok()) return Fail(Failure::Corrupt);
    if (!CheckCount(count, header.Left(), kSmallestItemInfo)) return false;
    itemCount_ = count;
    BoxWalk walk(iinf.subspan(iinf.size() - header.Left()), Failure::Corrupt);
    for (Box infe; walk.Next(infe);) {
      if (infe.type != FourCc("infe")) continue;
      BigEndianReader entry(infe.payload);
      const std::uint64_t entryVersion = entry.Take(kFullBoxBytes) >> 24;
      // Versions 0 and 1 name no item type, so no grid.
      if (entryVersion < 2) continue;
      const auto id = static_cast<std::uint32_t>(entry.Take(entryVersion == 2 ? 2 : 4));
      entry.Take(2);
      const std::uint64_t type = entry.Take(4);
      if (!entry.Ok()) return Fail(Failure::Corrupt);
      if (type == FourCc("grid")) {
        if (grids_.size() >= kMaxHeifItems) return Fail(Failure::Corrupt);
        grids_.push_back(id);
      }
    }
    return walk.LastFailure() == Failure::None || Fail(walk.LastFailure());
  }

  bool Properties(Bytes iprp) {
    BoxWalk walk(iprp, Failure::Corrupt);
    for (Box box; walk.Next(box);) {
      if (box.type != FourCc("ipco")) continue;
      BoxWalk properties(box.payload, Failure::Corrupt);
      for (Box property; properties.Next(property);) {
        if (property.type != FourCc("ispe")) continue;
        BigEndianReader ispe(property.payload);
        ispe.Take(kFullBoxBytes);
        const std::uint64_t width = ispe.Take(4);
        const std::uint64_t height = ispe.Take(4);
        if (!ispe.Ok()) return Fail(Failure::Corrupt);
        if (!CheckSize(width, height)) return false;
      }
      if (properties.LastFailure() != Failure::None) return Fail(properties.LastFailure());
    }
    return walk.LastFailure() == Failure::None || Fail(walk.LastFailure());
  }

  static bool IsFieldSize(std::uint64_t bytes) { return bytes == 0 || bytes == 4 || bytes == 8; }

  bool Locations(Bytes iloc) {
    BigEndianReader reader(iloc);
    const std::uint64_t version = reader.Take(kFullBoxBytes) >> 24;
    const std::uint64_t sizes = reader.Take(2);
    const std::uint64_t offsetBytes = sizes >> 12;
    const std::uint64_t lengthBytes = sizes >> 8 & 0xF;
    const std::uint64_t baseBytes = sizes >> 4 & 0xF;
    const std::uint64_t indexBytes = version == 0 ? 0 : sizes & 0xF;
    const std::uint64_t idBytes = version < 2 ? 2 : 4;
    const std::uint64_t methodBytes = version == 0 ? 0 : 2;
    const std::uint64_t count = reader.Take(version < 2 ? 2 : 4);
    if (!reader.Ok() || version > 2 || !IsFieldSize(offsetBytes) || !IsFieldSize(lengthBytes) ||
        !IsFieldSize(baseBytes) || !IsFieldSize(indexBytes)) {
      return Fail(Failure::Corrupt);
    }
    const std::uint64_t smallestEntry = idBytes + methodBytes + 2 + baseBytes + 2;
    if (!CheckCount(count, reader.Left(), smallestEntry)) return false;
    const std::uint64_t extentBytes = indexBytes + offsetBytes + lengthBytes;
    places_.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      ItemPlace place;
      place.id = static_cast<std::uint32_t>(reader.Take(idBytes));
      const std::uint64_t method = reader.Take(methodBytes) & 0xF;
      reader.Take(2);
      const std::uint64_t base = reader.Take(baseBytes);
      place.extents = reader.Take(2);
      if (!reader.Ok() || method > 2) return Fail(Failure::Corrupt);
      if (extentBytes != 0 && place.extents > reader.Left() / extentBytes) {
        return Fail(Failure::Corrupt);
      }
      if (place.extents > kMaxHeifItems) return Fail(Failure::Unsupported);
      place.inIdat = method == 1;
      for (std::uint64_t e = 0; e < place.extents; ++e) {
        reader.Take(indexBytes);
        const std::uint64_t offset = reader.Take(offsetBytes);
        const std::uint64_t length = reader.Take(lengthBytes);
        if (!reader.Ok()) return Fail(Failure::Corrupt);
        // Method 2 points into other items, which libheif follows itself.
        if (method != 2 && !InsideItsData(place.inIdat, base, offset, length)) return false;
        if (e == 0) {
          place.offset = base + offset;
          place.length = length;
        }
      }
      if (method != 2) places_.push_back(place);
    }
    return true;
  }

  // An extent of the file past its end was cut off; one past the idat is damage.
  bool InsideItsData(bool inIdat, std::uint64_t base, std::uint64_t offset, std::uint64_t length) {
    const std::uint64_t size = inIdat ? idat_.size() : file_.size();
    if (base > size || offset > size - base || length > size - base - offset) {
      return Fail(inIdat ? Failure::Corrupt : Failure::Truncated);
    }
    return true;
  }

  std::optional<Bytes> DataOf(std::uint32_t id) const {
    for (const ItemPlace& place : places_) {
      if (place.id != id || place.extents != 1) continue;
      const Bytes data = place.inIdat ? idat_ : file_;
      // Length 0 is the rest of the data.
      const std::uint64_t length = place.length == 0 ? data.size() - place.offset : place.length;
      return data.subspan(place.offset, length);
    }
    return std::nullopt;
  }

  // Every tile is an item of its own, so a grid of more tiles than items is damage, and the
  // whole picture's size is bounded as any picture's is.
  bool Grid(std::uint32_t id) {
    const std::optional<Bytes> data = DataOf(id);
    if (!data) return true;
    BigEndianReader grid(*data);
    grid.Take(1);
    const std::uint64_t flags = grid.Take(1);
    const std::uint64_t rows = grid.Take(1) + 1;
    const std::uint64_t columns = grid.Take(1) + 1;
    const std::uint64_t sizeBytes = (flags & 1) != 0 ? 4 : 2;
    const std::uint64_t width = grid.Take(sizeBytes);
    const std::uint64_t height = grid.Take(sizeBytes);
    if (!grid.Ok() || rows * columns > itemCount_ || rows > height || columns > width) {
      return Fail(Failure::Corrupt);
    }
    return CheckSize(width, height);
  }

  Bytes file_;
  Bytes idat_;
  std::uint64_t itemCount_ = 0;
  std::vector<std::uint32_t> grids_;
  std::vector<ItemPlace> places_;
  HeifScan result_;
};

}  // namespace

HeifScan ScanHeifBoxes(Bytes file) {
  BoxWalk walk(file, Failure::Truncated);
  std::optional<Bytes> meta;
  for (Box box; walk.Next(box);) {
    if (box.type != FourCc("meta")) continue;
    if (meta) return {Failure::Corrupt};
    meta = box.payload;
  }
  if (walk.LastFailure() != Failure::None) return {walk.LastFailure()};
  if (!meta) return {Failure::Corrupt};
  return MetaScan(file).Run(*meta);
}

}  // namespace dropshrink
