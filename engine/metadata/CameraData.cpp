#include "engine/metadata/CameraData.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <array>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/metadata/HeifMetadata.h"
#include "engine/metadata/JpegMetadataCopy.h"
#include "engine/metadata/SegmentHeaders.h"

namespace dropshrink {
namespace {

// A JPEG segment holds 65535 bytes, two of which give its length.
constexpr std::size_t kMostSegmentPayload = 65533;
// exiv2 drops unknown tags above 4 KB and known ones above 40 KB from an EXIF block too large for
// a JPEG segment, without a word: a tag at least this large that is missing after encoding was
// dropped for the block's size.
constexpr long kSmallestDroppedTag = 4097;

// IFD0 tags that say how the source stored its pixels, its profile or other metadata blocks: all
// wrong for the JPEG output, which stores its own.
constexpr std::array<std::string_view, 27> kStorageTags = {
    "Exif.Image.NewSubfileType",
    "Exif.Image.SubfileType",
    "Exif.Image.BitsPerSample",
    "Exif.Image.Compression",
    "Exif.Image.PhotometricInterpretation",
    "Exif.Image.FillOrder",
    "Exif.Image.StripOffsets",
    "Exif.Image.SamplesPerPixel",
    "Exif.Image.RowsPerStrip",
    "Exif.Image.StripByteCounts",
    "Exif.Image.PlanarConfiguration",
    "Exif.Image.Predictor",
    "Exif.Image.ColorMap",
    "Exif.Image.TileWidth",
    "Exif.Image.TileLength",
    "Exif.Image.TileOffsets",
    "Exif.Image.TileByteCounts",
    "Exif.Image.ExtraSamples",
    "Exif.Image.SampleFormat",
    "Exif.Image.JPEGTables",
    "Exif.Image.YCbCrSubSampling",
    "Exif.Image.PageNumber",
    "Exif.Image.SubIFDs",
    "Exif.Image.InterColorProfile",
    "Exif.Image.XMLPacket",
    "Exif.Image.IPTCNAA",
    "Exif.Image.ImageResources",
};

// Whether exiv2 reported an error on this thread since it was last cleared: its readers log what
// they could not follow and go on without it.
thread_local bool exiv2Complained = false;

// The program writes no log: exiv2's messages are only noted.
void NoteLogMessage(int level, const char*) {
  if (level >= Exiv2::LogMsg::error) exiv2Complained = true;
}

void LockXmpToolkit(void* mutex, bool lock) {
  auto* toolkit = static_cast<std::mutex*>(mutex);
  if (lock) {
    toolkit->lock();
  } else {
    toolkit->unlock();
  }
}

// exiv2's settings are global, and its XMP toolkit must be set up, with a lock, before threads
// share it.
void SetUpExiv2() {
  static std::once_flag once;
  static std::mutex xmpToolkit;
  std::call_once(once, [] {
    Exiv2::LogMsg::setHandler(NoteLogMessage);
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error);
    Exiv2::enableBMFF(true);
    Exiv2::XmpParser::initialize(LockXmpToolkit, &xmpToolkit);
  });
}

// `header` and `size` bytes at `bytes` as one segment's payload; nothing when they do not fit, as
// a cut block would be a damaged one.
std::vector<std::uint8_t> Payload(std::string_view header, const void* bytes, std::size_t size,
                                  MetadataLoss& loss) {
  if (size > kMostSegmentPayload - header.size()) {
    loss = MetadataLoss::TooLarge;
    return {};
  }
  std::vector<std::uint8_t> payload(header.begin(), header.end());
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  payload.insert(payload.end(), first, first + size);
  return payload;
}

void SetNumberIfPresent(Exiv2::ExifData& exif, const char* key, int value) {
  const auto found = exif.findKey(Exiv2::ExifKey(key));
  if (found != exif.end()) *found = static_cast<std::uint32_t>(value);
}

void SetTextIfPresent(Exiv2::XmpData& xmp, const char* key, const std::string& value) {
  const auto found = xmp.findKey(Exiv2::XmpKey(key));
  if (found != xmp.end()) found->setValue(value);
}

// Whether encoding dropped a tag of `exif` from `tiff` to make the block fit a segment.
bool DroppedForSize(const Exiv2::ExifData& exif, const Exiv2::Blob& tiff) {
  std::vector<std::string> large;
  for (const Exiv2::Exifdatum& datum : exif) {
    if (datum.size() >= kSmallestDroppedTag) large.push_back(datum.key());
  }
  if (large.empty()) return false;
  Exiv2::ExifData encoded;
  Exiv2::ExifParser::decode(encoded, tiff.data(), static_cast<std::uint32_t>(tiff.size()));
  return std::ranges::any_of(large, [&](const std::string& key) {
    return encoded.findKey(Exiv2::ExifKey(key)) == encoded.end();
  });
}

// IFD0 tags of a camera RAW's sensor data: its mosaic, levels and colour calibration, and the
// DNG tags (50706 to 51125), which describe the RAW, not the developed picture written.
bool SensorTag(const Exiv2::Exifdatum& datum) {
  constexpr std::uint16_t kCfaRepeatPatternDim = 33421;
  constexpr std::uint16_t kCfaPattern = 33422;
  constexpr std::uint16_t kFirstDngTag = 50706;
  constexpr std::uint16_t kLastDngTag = 51125;
  if (datum.groupName() != "Image") return false;
  const std::uint16_t tag = datum.tag();
  return tag == kCfaRepeatPatternDim || tag == kCfaPattern ||
         (tag >= kFirstDngTag && tag <= kLastDngTag);
}

// Tags of image directories a JPEG file has no place for; exiv2 leaves them out of its block.
bool OutsideJpeg(const Exiv2::Exifdatum& datum) {
  const std::string group = datum.groupName();
  return group.starts_with("SubImage") || group == "Image2" || group == "Image3" ||
         group == "PanasonicRaw";
}

std::vector<std::uint8_t> ExifPayload(Exiv2::ExifData exif, Exiv2::ByteOrder order, int width,
                                      int height, MetadataLoss& loss) {
  if (exif.empty()) return {};
  for (auto datum = exif.begin(); datum != exif.end();) {
    const bool storage = std::ranges::find(kStorageTags, datum->key()) != kStorageTags.end();
    datum =
        storage || SensorTag(*datum) || OutsideJpeg(*datum) ? exif.erase(datum) : std::next(datum);
  }
  Exiv2::ExifThumb(exif).erase();
  exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(1);
  exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint32_t>(width);
  exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(height);
  SetNumberIfPresent(exif, "Exif.Image.ImageWidth", width);
  SetNumberIfPresent(exif, "Exif.Image.ImageLength", height);
  if (order == Exiv2::invalidByteOrder) order = Exiv2::littleEndian;
  Exiv2::Blob tiff;
  Exiv2::ExifParser::encode(tiff, order, exif);
  // The block is left out whole, as one too large to encode at all would be.
  if (DroppedForSize(exif, tiff)) {
    loss = MetadataLoss::TooLarge;
    return {};
  }
  return Payload(kExifHeader, tiff.data(), tiff.size(), loss);
}

std::vector<std::uint8_t> XmpPayload(Exiv2::XmpData xmp, int width, int height,
                                     MetadataLoss& loss) {
  if (xmp.empty()) return {};
  // Thumbnails of the source's pixels, as stale as the EXIF one.
  for (auto datum = xmp.begin(); datum != xmp.end();) {
    datum = datum->key().starts_with("Xmp.xmp.Thumbnails") ? xmp.erase(datum) : std::next(datum);
  }
  SetTextIfPresent(xmp, "Xmp.tiff.Orientation", "1");
  SetTextIfPresent(xmp, "Xmp.tiff.ImageWidth", std::to_string(width));
  SetTextIfPresent(xmp, "Xmp.tiff.ImageLength", std::to_string(height));
  SetTextIfPresent(xmp, "Xmp.exif.PixelXDimension", std::to_string(width));
  SetTextIfPresent(xmp, "Xmp.exif.PixelYDimension", std::to_string(height));
  // Left to itself the toolkit pads the packet by two kilobytes, for editing in place; the least
  // padding it takes is one byte.
  constexpr std::uint32_t kLeastPadding = 1;
  std::string packet;
  if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat, kLeastPadding) !=
      0) {
    loss = MetadataLoss::Damaged;
    return {};
  }
  return Payload(kXmpHeader, packet.data(), packet.size(), loss);
}

// A HEIF file's EXIF and XMP, from the blocks libheif finds.
void ReadHeifCameraData(const HeifMetadata& heif, int width, int height, CameraData& data) {
  MetadataLoss loss = heif.loss;
  if (!heif.exifTiff.empty()) {
    Exiv2::ExifData exif;
    const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(
        exif, heif.exifTiff.data(), static_cast<std::uint32_t>(heif.exifTiff.size()));
    data.exif = ExifPayload(std::move(exif), order, width, height, loss);
  }
  if (!heif.xmpPacket.empty()) {
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, heif.xmpPacket) == 0) {
      data.xmp = XmpPayload(std::move(xmp), width, height, loss);
    } else if (loss == MetadataLoss::None) {
      loss = MetadataLoss::Damaged;
    }
  }
  data.loss = loss;
}

}  // namespace

CameraData ReadCameraData(const char* path, int width, int height) {
  CameraData data;
  // exiv2 reports by exceptions; none leaves this function.
  try {
    SetUpExiv2();
    exiv2Complained = false;
    const int type = Exiv2::ImageFactory::getType(path);
    if (type == Exiv2::ImageType::none) return data;
    if (type == Exiv2::ImageType::bmff) {
      if (const HeifMetadata heif = ReadHeifMetadata(path); heif.heif) {
        ReadHeifCameraData(heif, width, height, data);
        if (data.loss == MetadataLoss::None && exiv2Complained) data.loss = MetadataLoss::Damaged;
        return data;
      }
    }
    // Alive as long as the image that reads it.
    std::optional<std::vector<std::uint8_t>> jpeg;
    if (type == Exiv2::ImageType::jpeg) jpeg = JpegMetadataCopy(path);
    const auto image =
        jpeg ? Exiv2::ImageFactory::open(jpeg->data(), static_cast<long>(jpeg->size()))
             : Exiv2::ImageFactory::open(path);
    image->readMetadata();
    data.exif = ExifPayload(image->exifData(), image->byteOrder(), width, height, data.loss);
    data.xmp = XmpPayload(image->xmpData(), width, height, data.loss);
    if (data.loss == MetadataLoss::None && exiv2Complained) data.loss = MetadataLoss::Damaged;
  } catch (...) {
    return {.loss = MetadataLoss::Unreadable};
  }
  return data;
}

}  // namespace dropshrink
