// Pictures libtiff has to convert (palettes, YCbCr, other depths, alpha, separate planes) are read
// through its RGBA interface a band of whole strips or tiles at a time, into a scratch store of a
// few megabytes, and copied into the picture's rows as the band is done: memory holds a band and
// the picture's window, never a raster of the whole picture. libtiff decodes a strip whole, so a
// strip taller than a band is read a band of rows at a time and handed to the same conversion.
#include <algorithm>
#include <array>
#include <optional>

#include "engine/CheckedSize.h"
#include "engine/readers/TiffReader.h"

namespace dropshrink {
namespace {

// The orientation to ask libtiff's RGBA interface for so that it flips nothing. It pairs each
// orientation that swaps width and height with one that does not, and flips between the pairs.
std::uint16_t StoredOrder(int orientation) {
  switch (orientation) {
    case ORIENTATION_TOPRIGHT:
    case ORIENTATION_RIGHTTOP:
      return ORIENTATION_TOPRIGHT;
    case ORIENTATION_BOTRIGHT:
    case ORIENTATION_RIGHTBOT:
      return ORIENTATION_BOTRIGHT;
    case ORIENTATION_BOTLEFT:
    case ORIENTATION_LEFTBOT:
      return ORIENTATION_BOTLEFT;
    default:
      return ORIENTATION_TOPLEFT;
  }
}

// libtiff's state for one RGBA decoding, ended however the decoding ends.
class RgbaDecoding {
 public:
  RgbaDecoding() = default;
  RgbaDecoding(const RgbaDecoding&) = delete;
  RgbaDecoding& operator=(const RgbaDecoding&) = delete;
  ~RgbaDecoding() { End(); }

  bool Begin(TIFF* tiff) {
    End();
    std::array<char, 1024> why{};
    begun_ = TIFFRGBAImageBegin(&image_, tiff, 1, why.data()) == 1;
    return begun_;
  }
  void End() {
    if (begun_) TIFFRGBAImageEnd(&image_);
    begun_ = false;
  }
  TIFFRGBAImage& Image() { return image_; }

 private:
  TIFFRGBAImage image_{};
  bool begun_ = false;
};

}  // namespace

std::uint32_t TiffReader::RgbaBandRows() const {
  std::uint32_t chunkRows = 0;
  if (TIFFIsTiled(tiff_)) {
    TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &chunkRows);
  } else {
    chunkRows = RowsPerStrip();
  }
  // A band is whole strips or tiles, so none is decoded twice; a tall one is a band alone.
  chunkRows = std::clamp<std::uint32_t>(chunkRows, 1, header_.length);
  const std::uint64_t chunkBytes = std::uint64_t{chunkRows} * header_.width * 4;
  const std::uint64_t chunks = std::max<std::uint64_t>(1, kRgbaBandBytes / chunkBytes);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(chunks * chunkRows, header_.length));
}

bool TiffReader::DecodeRgbaBands() {
  if (RgbaStripsTooTall()) return DecodeRgbaRows();
  const std::uint32_t bandRows = RgbaBandRows();
  const std::optional<std::uint32_t> bandBytes = CheckedPixelBytes(header_.width, bandRows, 4);
  if (!bandBytes) return FailTooLarge(header_.width, header_.length);
  MappedStore band;
  if (!band.Allocate(*bandBytes, kTempPrefix, nullptr)) return Fail(band.LastReason());
  RgbaDecoding decoding;
  if (!decoding.Begin(tiff_)) return FailFromLibtiff();
  TIFFRGBAImage& image = decoding.Image();
  // In the file's own orientation each band holds its rows as stored, top first: turning the
  // picture upright is left to the writer, which knows all eight orientations.
  image.req_orientation = StoredOrder(facts_.orientation);
  image.col_offset = 0;
  auto* raster = reinterpret_cast<std::uint32_t*>(band.Data());
  for (std::uint32_t first = 0; first < header_.length; first += bandRows) {
    const std::uint32_t rows = std::min(bandRows, header_.length - first);
    image.row_offset = static_cast<int>(first);
    if (TIFFRGBAImageGet(&image, raster, header_.width, rows) == 0) return FailFromLibtiff();
    CopyRgbaRows(band.Data(), first, rows);
  }
  band.Free(true);
  return true;
}

bool TiffReader::RgbaStripsTooTall() const {
  if (TIFFIsTiled(tiff_)) return false;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff_, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &compression);
  // YCbCr is converted in blocks of rows, and old-style JPEG and LogLuv decode into other
  // samples than the file's tags describe.
  if (planar != PLANARCONFIG_CONTIG || photometric == PHOTOMETRIC_YCBCR ||
      photometric == PHOTOMETRIC_LOGL || photometric == PHOTOMETRIC_LOGLUV ||
      compression == COMPRESSION_OJPEG) {
    return false;
  }
  return std::uint64_t{RowsPerStrip()} * header_.width * 4 > kRgbaBandBytes;
}

bool TiffReader::DecodeRgbaRows() {
  const tmsize_t scanline = TIFFScanlineSize(tiff_);
  if (scanline <= 0) return FailFromLibtiff();
  const std::uint64_t rowBytes = std::max<std::uint64_t>(std::uint64_t{header_.width} * 4,
                                                         static_cast<std::uint64_t>(scanline));
  const auto bandRows = static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(kRgbaBandBytes / rowBytes, 1, header_.length));
  const std::optional<std::uint32_t> rasterBytes = CheckedPixelBytes(header_.width, bandRows, 4);
  const std::optional<std::uint32_t> sampleBytes = CheckedPixelBytes(scanline, bandRows, 1);
  if (!rasterBytes || !sampleBytes) return FailTooLarge(header_.width, header_.length);
  MappedStore raster;
  if (!raster.Allocate(*rasterBytes, kTempPrefix, nullptr)) return Fail(raster.LastReason());
  MappedStore samples;
  if (!samples.Allocate(*sampleBytes, kTempPrefix, nullptr)) return Fail(samples.LastReason());
  RgbaDecoding decoding;
  if (!decoding.Begin(tiff_)) return FailFromLibtiff();
  TIFFRGBAImage& image = decoding.Image();
  if (image.put.contig == nullptr) return Fail(Failure::Unsupported);
  for (std::uint32_t first = 0; first < header_.length; first += bandRows) {
    const std::uint32_t rows = std::min(bandRows, header_.length - first);
    std::uint8_t* in = samples.Data();
    for (std::uint32_t row = first; row < first + rows; ++row, in += scanline) {
      if (TIFFReadScanline(tiff_, in, row, 0) < 0) return FailFromLibtiff();
    }
    // The routine TIFFRGBAImageGet hands each strip to, with the maps it set up; rows as stored,
    // top first, as the banded path asks for them.
    image.put.contig(&image, reinterpret_cast<std::uint32_t*>(raster.Data()), 0, 0, header_.width,
                     rows, 0, 0, samples.Data());
    CopyRgbaRows(raster.Data(), first, rows);
  }
  raster.Free(true);
  samples.Free(true);
  return true;
}

void TiffReader::CopyRgbaRows(const std::uint8_t* raster, std::uint32_t first, std::uint32_t rows) {
  const std::uint8_t* in = raster;
  for (std::uint32_t row = first; row < first + rows; ++row) {
    std::uint8_t* out = Target().Row(static_cast<std::int32_t>(row));
    for (std::uint32_t j = 0; j < header_.width; ++j, in += 4, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
    RowDone(static_cast<int>(row));
  }
}

}  // namespace dropshrink
