#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/MappedStore.h"
#include "engine/PictureFormat.h"
#include "engine/PixelSize.h"
#include "engine/ReaderSkeleton.h"

struct WebPDemuxer;

namespace dropshrink {

struct DeleteDemuxer {
  void operator()(WebPDemuxer* demuxer) const;
};

// WebP files through libwebp, lossy and lossless, with or without alpha: 24-bit RGB, the alpha
// dropped. An animation gives its first frame as it stands on the canvas, which is black where
// the frame does not reach. The ICC profile and the EXIF orientation are carried. A large lossy
// frame is decoded band by band into the store; the lossless decoder holds the whole picture
// itself, four bytes a pixel (libwebp's limit of 16383 a side bounds it near 1 GB).
class WebpReader : public ReaderSkeleton<WebpReader> {
 public:
  static constexpr std::string_view kFormatName = "WebP";
  // How its files are named and offered to it; the reader chain lists them in its order.
  static constexpr std::string_view kSuffixes[] = {".webp"};
  static constexpr std::string_view kMediaTypes[] = {"image/webp"};
  static constexpr PictureFormat kFormats[] = {{"WebP", kSuffixes, kMediaTypes}};

  WebpReader() = default;
  ~WebpReader() { Close(); }

  // Lets the next Opens decode a picture smaller than stored, though never smaller than twice the
  // size it is to be written at to fit `box` (FittedSize); Facts then say that size. 0 × 0 decodes
  // whole.
  void FitInto(PixelSize box) { fitBox_ = box; }

 private:
  friend class ReaderSkeleton<WebpReader>;

  bool ParseHeader();
  bool DecodeRows();
  void ReleaseFormat();

  // The whole RIFF file into data_, as long as its header says, when the file holds that much.
  bool ReadRiff();
  // The canvas, and where the first frame lies on it.
  bool ReadFirstFrame();
  void ReadFacts();
  // Marks the canvas rows before `row` done.
  void RowsDoneUpTo(int row);
  // The whole frame in one pass, fed to the decoder a piece at a time.
  bool DecodeWhole();
  // A large lossy frame band by band, so its rows are written in order through the store's
  // window rather than all at once.
  bool DecodeInBands();
  // Frame rows [first, end) into the canvas; None when decoded.
  Failure DecodeCrop(int first, int end);
  // Chooses the smaller size to decode at when the box allows one.
  void ScaleToFit();
  // The whole frame shrunk to the target's size as it is decoded.
  bool DecodeScaled();

  MappedStore data_;
  std::unique_ptr<WebPDemuxer, DeleteDemuxer> demuxer_;
  // The first frame's coded data, inside data_, and its place on the canvas.
  const std::uint8_t* frame_ = nullptr;
  std::size_t frameBytes_ = 0;
  int frameX_ = 0;
  int frameY_ = 0;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  int rowsDone_ = 0;
  PixelSize fitBox_;
  // Decoded at the target's size rather than the frame's.
  bool scaled_ = false;
};

}  // namespace dropshrink
