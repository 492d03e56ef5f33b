#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include <tiffio.h>

#include "engine/MappedStore.h"
#include "engine/PictureFormat.h"
#include "engine/ReaderSkeleton.h"

namespace dropshrink {

// What the file header and the first image directory say, as far as Open decides on them.
struct TiffHeader {
  enum class ByteOrder { LittleEndian, BigEndian };
  enum class Version { Classic, Big };
  enum class Layout { Strips, Tiles };

  ByteOrder byteOrder = ByteOrder::LittleEndian;
  Version version = Version::Classic;
  // ImageWidth and ImageLength; 0 when the tag is missing.
  std::uint32_t width = 0;
  std::uint32_t length = 0;
  Layout layout = Layout::Strips;
  // One decoded strip or tile, as libtiff allocates it.
  std::uint64_t chunkBytes = 0;
};

// The first image of a TIFF file, whatever its variant, through libtiff's RGBA
// interface, as 24-bit colour; alpha is dropped after libtiff has premultiplied unassociated
// alpha into the colour, as over black.
class TiffReader : public ReaderSkeleton<TiffReader> {
 public:
  static constexpr std::string_view kFormatName = "TIFF";
  // How its files are named and offered to it; the reader chain lists them in its order.
  static constexpr std::string_view kSuffixes[] = {".tif", ".tiff"};
  static constexpr std::string_view kMediaTypes[] = {"image/tiff"};
  static constexpr PictureFormat kFormats[] = {{"TIFF", kSuffixes, kMediaTypes}};
  // The RGBA raster libtiff decodes a band of rows into, at most, unless one strip or tile is
  // larger.
  static constexpr std::uint32_t kRgbaBandBytes = std::uint32_t{4} << 20;

  TiffReader() = default;
  ~TiffReader() { Close(); }

  // What libtiff's file procedures reach: the skeleton's file, its length, and
  // why it gave out before libtiff had all it asked for.
  struct Input {
    std::FILE* file = nullptr;
    std::uint64_t length = 0;
    Failure failure = Failure::None;
  };

 private:
  friend class ReaderSkeleton<TiffReader>;

  bool ParseHeader();
  bool DecodeRows();
  void ReleaseFormat();

  // Refuses, before any store is made, strips or tiles that lie outside the
  // file or are too short for what they decode to.
  bool ChunksFitTheFile();
  // Rows of whole strips or tiles that make about kRgbaBandBytes of RGBA raster, or one strip or
  // tile when that is more.
  std::uint32_t RgbaBandRows() const;
  bool DecodeRgbaBands();
  // Stripped, samples side by side, not YCbCr, LogLuv or old-style JPEG, and a strip's RGBA
  // raster larger than a band: libtiff would decode such a strip whole, so its rows are read one
  // at a time instead.
  bool RgbaStripsTooTall() const;
  // The same conversion fed a band of rows read with TIFFReadScanline.
  bool DecodeRgbaRows();
  // Rows first.. of an RGBA band, 4 bytes a pixel, into the picture's RGB rows.
  void CopyRgbaRows(const std::uint8_t* raster, std::uint32_t first, std::uint32_t rows);
  // Rows in every strip but the last, from the tag, within 1 and the picture's length.
  std::uint32_t RowsPerStrip() const;
  // Plain 8-bit RGB (3) or grey (1) with samples side by side, which need no RGBA raster; 0 for
  // any other variant.
  int PlainSamples() const;
  bool DecodePlainStrips(int samples);
  // The same a row at a time, for strips too tall to be read whole.
  bool DecodePlainRows(int samples);
  bool DecodePlainTiles(int samples);
  // The reason for a libtiff call that failed.
  bool FailFromLibtiff();

  TiffHeader header_;
  Input input_;
  TIFF* tiff_ = nullptr;
};

}  // namespace dropshrink
