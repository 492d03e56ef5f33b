#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <libheif/heif.h>

#include "engine/PictureFormat.h"
#include "engine/ReaderSkeleton.h"

namespace dropshrink {

struct FreeHeifContext {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct FreeHeifHandle {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

// HEIC and AVIF files through libheif: the primary image, turned and mirrored as its properties
// say, becomes 24-bit RGB; alpha is dropped, and 10- and 12-bit samples are rounded to 8 bits. The
// whole file is read into memory and its boxes checked before libheif sees it. libheif (1.15)
// decodes the whole picture, its tiles put together, into memory of its own: up to 6 bytes a pixel
// beside its decoded planes, bounded by kMaxHeifPixels. Only its copy into the store goes band by
// band.
class HeifReader : public ReaderSkeleton<HeifReader> {
 public:
  static constexpr std::string_view kFormatName = "HEIF";
  // How its files are named and offered to it; the reader chain lists them in its order.
  static constexpr std::string_view kHeicSuffixes[] = {".heic", ".heif"};
  static constexpr std::string_view kHeicMediaTypes[] = {"image/heic", "image/heif"};
  static constexpr std::string_view kAvifSuffixes[] = {".avif"};
  static constexpr std::string_view kAvifMediaTypes[] = {"image/avif"};
  static constexpr PictureFormat kFormats[] = {
      {"HEIC", kHeicSuffixes, kHeicMediaTypes},
      {"AVIF", kAvifSuffixes, kAvifMediaTypes},
  };

  HeifReader() = default;
  ~HeifReader() { Close(); }

 private:
  friend class ReaderSkeleton<HeifReader>;

  bool ParseHeader();
  bool DecodeRows();
  void ReleaseFormat();

  // The ftyp box's brands name a HEIF picture; sets the kind.
  bool IsHeif();
  bool ReadWholeFile();
  bool OpenWithLibheif();
  void ReadProfile();
  bool FailFromLibheif(const heif_error& error);

  std::unique_ptr<std::uint8_t[]> bytes_;
  std::uint64_t length_ = 0;
  // libheif reads bytes_ in place: the context goes before them.
  std::unique_ptr<heif_context, FreeHeifContext> context_;
  std::unique_ptr<heif_image_handle, FreeHeifHandle> primary_;
};

}  // namespace dropshrink
