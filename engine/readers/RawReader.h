#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/PictureFormat.h"
#include "engine/PixelSize.h"
#include "engine/ReaderSkeleton.h"
#include "engine/readers/DevelopBudget.h"

class LibRaw;

namespace dropshrink {

struct DeleteLibRaw {
  void operator()(LibRaw* raw) const;
};

// What LibRaw's data-error callback saw: the data ended early, or did not make sense.
struct RawDataErrors {
  bool endedEarly = false;
  bool damaged = false;
};

// What LibRaw tells of a RAW file from its header, before any sensor data is read.
struct RawHeader {
  // The sensor's stored size with its margins, and the picture's inside them.
  std::uint64_t rawWidth = 0;
  std::uint64_t rawHeight = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  // Bayer or X-Trans: one sample a sensor pixel; otherwise LibRaw keeps up to four.
  bool mosaic = true;
};

// The heap bytes LibRaw holds at the height of a develop of `header`, and of the copy into the
// store: the sensor data, LibRaw's picture at 4 samples of 16 bits a pixel, its 8-bit RGB copy,
// the demosaic's scratch, and the store's rows. Half size quarters the pictures, not the sensor.
std::uint64_t DevelopPeakBytes(const RawHeader& header, bool halfSize);

// The orientation (1 to 8) of LibRaw's flip (0 to 7: bit 4 swaps the sides, then bit 2 turns the
// rows over and bit 1 the columns); 1 for anything else.
int OrientationOfFlip(int flip);

// Camera RAW files through LibRaw, developed as its own converter does with the camera's white
// balance, in sRGB, 8 bits a sample, with the library's default demosaic; the picture stays as
// the sensor holds it and its flip becomes the orientation. A develop whose peak would exceed the
// develop budget is refused from the header, before the sensor data is read.
class RawReader : public ReaderSkeleton<RawReader> {
 public:
  static constexpr std::string_view kFormatName = "RAW";
  // How its files are named and offered to it; the reader chain lists them in its order. Names
  // freedesktop's shared MIME database has no media type for are taken by their suffix alone.
  static constexpr std::string_view kSuffixes[] = {".dng", ".cr2", ".cr3", ".crw", ".nef", ".nrw",
                                                   ".arw", ".srf", ".sr2", ".raf", ".orf", ".rw2",
                                                   ".pef", ".srw", ".x3f", ".3fr", ".iiq", ".erf",
                                                   ".mos", ".mrw", ".kdc", ".dcr", ".raw", ".rwl"};
  static constexpr std::string_view kMediaTypes[] = {
      "image/x-adobe-dng",  "image/x-canon-cr2",    "image/x-canon-cr3",   "image/x-canon-crw",
      "image/x-nikon-nef",  "image/x-nikon-nrw",    "image/x-sony-arw",    "image/x-sony-srf",
      "image/x-sony-sr2",   "image/x-fuji-raf",     "image/x-olympus-orf", "image/x-panasonic-rw2",
      "image/x-pentax-pef", "image/x-sigma-x3f",    "image/x-minolta-mrw", "image/x-kodak-kdc",
      "image/x-kodak-dcr",  "image/x-panasonic-rw", "image/x-dcraw"};
  static constexpr PictureFormat kFormats[] = {{"camera RAW", kSuffixes, kMediaTypes}};

  RawReader() = default;
  ~RawReader() { Close(); }

  // LibRaw opens the file by its name, beside the skeleton's handle.
  int Open(const char* path, RasterImage& target, ProgressCallback progress) {
    path_ = path;
    return ReaderSkeleton::Open(path, target, progress);
  }

  // Lets the next Opens develop at half size when the picture is to be written at most half its
  // size to fit `box`; Facts then say that size. 0 × 0 develops whole.
  void FitInto(PixelSize box) { fitBox_ = box; }

 private:
  friend class ReaderSkeleton<RawReader>;

  bool ParseHeader();
  bool DecodeRows();
  void ReleaseFormat();

  // Why LibRaw's open refused the file: a file named as a RAW says it is none LibRaw reads.
  bool RefuseFromOpen(int code);
  bool FailFromLibRaw(int code);
  // Chooses half size when the box allows it.
  void HalveToFit();

  const char* path_ = nullptr;
  std::unique_ptr<LibRaw, DeleteLibRaw> raw_;
  RawHeader header_;
  PixelSize fitBox_;
  bool halfSize_ = false;
  DevelopShare share_;
  RawDataErrors errors_;
};

}  // namespace dropshrink
