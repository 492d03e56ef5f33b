#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <jpeglib.h>

#include "engine/JpegSettings.h"
#include "engine/PictureFormat.h"
#include "engine/PixelSize.h"
#include "engine/ReaderSkeleton.h"
#include "engine/SizeLimitedOutput.h"
#include "engine/jpeg/JpegBlockArrays.h"
#include "engine/jpeg/JpegClientData.h"
#include "engine/jpeg/JpegMarkerNotes.h"
#include "engine/jpeg/JpegScanWatch.h"
#include "engine/jpeg/WriteOutcome.h"
#include "platform/files/DestinationCheck.h"

namespace dropshrink {

// Reads JPEG files into RasterImages and writes RasterImages as JFIF files, baseline or
// progressive, through libjpeg. A libjpeg error lands in the failure path of the
// step that was running, and its message is dropped. LastFailure tells why the
// last Open, Read or Write failed.
class JpegCodec : public ReaderSkeleton<JpegCodec> {
 public:
  static constexpr std::string_view kFormatName = "JPEG";
  // How its files are named and offered to it; the reader chain lists them in its order.
  static constexpr std::string_view kSuffixes[] = {".jpg", ".jpeg"};
  static constexpr std::string_view kMediaTypes[] = {"image/jpeg"};
  static constexpr PictureFormat kFormats[] = {{"JPEG", kSuffixes, kMediaTypes}};

  JpegCodec();
  ~JpegCodec() { Close(); }

  // Lets the next Opens decode a picture smaller than stored, though never smaller than it is to
  // be written at to fit `box` (FittedSize); Facts then say that size. 0 × 0 decodes whole.
  void FitInto(PixelSize box) { fitBox_ = box; }

  // Writes the whole image or nothing: the stream goes to a temporary file in
  // the destination's folder, renamed over the destination once complete.
  // colour 1 writes three components, any other value one (grey).
  int Write(const char* path, const RasterImage& image, int quality, int colour, int optimizeCoding,
            int smoothing, ProgressCallback progress);
  // The same, with the picture turned upright as `facts` say and their colour profile embedded.
  int Write(const char* path, const RasterImage& image, int quality, int colour, int optimizeCoding,
            int smoothing, const PictureFacts& facts, ProgressCallback progress);
  // The same, with its settings named, for a picture that is not needed afterwards, which it
  // releases: the encoder keeps
  // its working data in rows it has already read, so the two share most of their memory. The
  // output replaces only what `replace` allows. With a `limit`, an output larger than it allows is
  // dropped before it has a name, the destination left as it was, and the write still succeeds;
  // `limit` says what became of it.
  int Write(const char* path, RasterImage&& image, const JpegSettings& settings,
            const PictureFacts& facts, ProgressCallback progress,
            const platform::ReplaceRules& replace, SizeLimitedOutput* limit = nullptr);
  // The bytes Write would write for `image` with these settings, counted as the encoder makes
  // them and kept nowhere, so one picture can be tried at several qualities. Empty when it
  // could not be encoded; LastFailure says why.
  std::optional<std::uint64_t> EncodedBytes(const RasterImage& image, const JpegSettings& settings,
                                            const PictureFacts& facts);
  // Why the last Write or EncodedBytes failed: for a store that could not be made, what it said of
  // its temporary folder; otherwise the system's error number behind the failure, when there is
  // one.
  const FailureReason& LastWriteReason() const { return write_.Reason(); }

 private:
  friend class ReaderSkeleton<JpegCodec>;

  int WriteImage(const char* path, const RasterImage& image, const JpegSettings& settings,
                 const PictureFacts& facts, bool sourceSpent, ProgressCallback progress,
                 const platform::ReplaceRules& replace, SizeLimitedOutput* limit);
  bool ParseHeader();
  // Asks the library for the smallest scale that still covers the size the picture fits the box
  // at, and returns that size; 0 × 0 without a box.
  PixelSize ScaleToFit();
  bool DecodeRows();
  void ReleaseFormat();
  // Fails a read for `failure`, with the frame's size when the picture is too large.
  bool FailRead(Failure failure);
  // The scan watch gave up on the file's scans.
  bool FailScans();
  // Why the data read so far fails, noted by the step that read it; None when it does not.
  Failure DataFailure(bool endReached, bool dataDamaged);

  jpeg_decompress_struct decompressor_{};
  // Stands in for a step's error trap once the step has returned.
  jpeg_error_mgr idleErrors_{};
  JpegScanWatch scanWatch_{};
  JpegMarkerNotes markerNotes_;
  JpegBlockArrays blockArrays_;
  JpegClientData client_;
  // The file ended before the library read its end marker, in any step so far.
  bool endReached_ = false;
  WriteOutcome write_;
  PixelSize fitBox_;
};

}  // namespace dropshrink
