#include "engine/jpeg/JpegCodec.h"

#include <cerrno>
#include <csetjmp>
#include <variant>

#include <jerror.h>

#include "engine/CheckedSize.h"
#include "engine/FitSize.h"
#include "engine/OrientedRows.h"
#include "engine/OutputFailure.h"
#include "engine/jpeg/JpegByteCount.h"
#include "engine/jpeg/JpegDataBound.h"
#include "platform/files/OutputFile.h"

namespace dropshrink {
namespace {

// libjpeg hands its error manager back to error_exit; what follows it belongs
// to the step that was running. Nothing here has a destructor, since a jump
// leaves the frames between the library and the step without unwinding them.
struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  void (*libraryEmit)(j_common_ptr, int);
  // The data ended early; the library went on with a made-up end of image.
  bool endReached;
  // The first scan has begun: what the library finds from here on is coded picture data.
  bool inScans;
  // A scan's data was missing, could not be decoded, or held more than its blocks needed; the
  // library made up what it lacked, so the rows from there on are not the picture's.
  bool dataDamaged;
  // errno when the library gave up, which tells a full disk from other write errors.
  int error;
};

ErrorTrap& TrapOf(j_common_ptr info) {
  return *reinterpret_cast<ErrorTrap*>(info->err);
}

[[noreturn]] void TrapError(j_common_ptr info) {
  ErrorTrap& trap = TrapOf(info);
  trap.error = errno;
  char message[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, message);
  std::longjmp(trap.jump, 1);
}

// The program writes no log: a conversion's result is its only message.
void DropMessage(j_common_ptr) {}

// Bytes after a scan's last block that still pass for padding, as some cameras write before the
// end marker. A scan decoded out of step ends away from its marker too, but its damage then lies
// in the few blocks those bytes code.
constexpr int kScanPaddingBytes = 16;

// Whether bytes the library skipped before a marker mean the coded data was damaged: within a
// scan, between restart intervals, always; after a scan, beyond what padding takes. Before the
// first scan they sit between header segments and touch no picture data.
bool SkippedBytesDamage(const ErrorTrap& trap) {
  if (!trap.inScans) return false;
  const int skipped = trap.manager.msg_parm.i[0];
  const int marker = trap.manager.msg_parm.i[1];
  const bool restart = marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7;
  return restart || skipped > kScanPaddingBytes;
}

void NoteMessage(j_common_ptr info, int level) {
  ErrorTrap& trap = TrapOf(info);
  if (level < 0) {
    switch (info->err->msg_code) {
      case JWRN_JPEG_EOF:
        trap.endReached = true;
        break;
      case JWRN_HIT_MARKER:
      case JWRN_HUFF_BAD_CODE:
      case JWRN_ARITH_BAD_CODE:
      case JWRN_MUST_RESYNC:
        trap.dataDamaged = true;
        break;
      case JWRN_EXTRANEOUS_DATA:
        trap.dataDamaged = trap.dataDamaged || SkippedBytesDamage(trap);
        break;
      default:
        break;
    }
  }
  trap.libraryEmit(info, level);
}

jpeg_error_mgr* Arm(ErrorTrap& trap) {
  jpeg_std_error(&trap.manager);
  trap.libraryEmit = trap.manager.emit_message;
  trap.manager.error_exit = TrapError;
  trap.manager.emit_message = NoteMessage;
  trap.manager.output_message = DropMessage;
  trap.endReached = false;
  trap.inScans = false;
  trap.dataDamaged = false;
  trap.error = 0;
  return &trap.manager;
}

// Why the library gave up, for a file being read.
Failure ReadFailureOf(const ErrorTrap& trap) {
  switch (trap.manager.msg_code) {
    case JERR_OUT_OF_MEMORY:
      return Failure::OutOfMemory;
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
      return Failure::TooLarge;
    case JERR_BAD_PRECISION:
    case JERR_NOT_COMPILED:
    case JERR_CONVERSION_NOTIMPL:
      return Failure::Unsupported;
    default:
      return trap.endReached ? Failure::Truncated : Failure::Corrupt;
  }
}

// Why the library gave up, for a file being written.
Failure WriteFailureOf(const ErrorTrap& trap) {
  switch (trap.manager.msg_code) {
    case JERR_FILE_WRITE:
      return FailureOf(platform::OutputResultOf(trap.error));
    case JERR_OUT_OF_MEMORY:
      return Failure::OutOfMemory;
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
      return Failure::TooLarge;
    default:
      return Failure::InvalidArgument;
  }
}

struct Encoding {
  const JpegSettings& settings;
  const PictureFacts& facts;
  // The source is not needed once encoded, so the encoder may overwrite rows it has read.
  bool sourceSpent;
};

// Where the stream goes: a file, or only a count of its bytes.
using Sink = std::variant<std::FILE*, JpegByteCount*>;

void Direct(jpeg_compress_struct& compressor, const Sink& sink) {
  if (std::FILE* const* file = std::get_if<std::FILE*>(&sink)) {
    jpeg_stdio_dest(&compressor, *file);
  } else if (JpegByteCount* const* count = std::get_if<JpegByteCount*>(&sink)) {
    (*count)->Install(compressor);
  }
}

bool Valid(const RasterImage& image, const JpegSettings& settings) {
  return settings.quality >= 1 && settings.quality <= 100 && settings.smoothing >= 0 &&
         settings.smoothing <= 100 && image.Width() >= 1 && image.Height() >= 1;
}

// Encodes `source` (24-bit for colour, 8-bit grey otherwise) into `out`. Owns the
// libjpeg object from creation to destruction, so the jump back lands here.
Failure Compress(const Sink& out, const RasterImage& source, const Encoding& encoding,
                 ProgressCallback progress) {
  jpeg_compress_struct compressor{};
  ErrorTrap trap;
  // Made before the jump point, so a jump back leaves no destructor skipped.
  OrientedRows upright(source, encoding.facts.orientation);
  JpegBlockArrays blockArrays;
  JpegClientData client;
  compressor.err = Arm(trap);
  if (setjmp(trap.jump) != 0) {
    // Destroying frees only what creation made, so it is safe at any point.
    jpeg_destroy_compress(&compressor);
    return WriteFailureOf(trap);
  }
  jpeg_create_compress(&compressor);
  blockArrays.Install(reinterpret_cast<j_common_ptr>(&compressor), client);
  if (encoding.sourceSpent && upright.ReadsStoredRowsInOrder()) {
    blockArrays.ReuseReadRows(source);
  }
  Direct(compressor, out);
  const JpegSettings& settings = encoding.settings;
  compressor.image_width = static_cast<JDIMENSION>(upright.Width());
  compressor.image_height = static_cast<JDIMENSION>(upright.Height());
  compressor.input_components = settings.grey ? 1 : 3;
  compressor.in_color_space = settings.grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&compressor);
  compressor.optimize_coding = static_cast<boolean>(settings.optimizeCoding);
  compressor.smoothing_factor = settings.smoothing;
  jpeg_set_quality(&compressor, settings.quality, TRUE);
  // After the quality, as cjpeg does; the library then optimises every scan's tables.
  if (settings.progressive) jpeg_simple_progression(&compressor);
  jpeg_start_compress(&compressor, TRUE);
  for (const std::vector<std::uint8_t>* block : {&encoding.facts.exif, &encoding.facts.xmp}) {
    // The library refuses a payload larger than one segment holds.
    if (!block->empty()) {
      jpeg_write_marker(&compressor, JPEG_APP0 + 1, block->data(),
                        static_cast<unsigned>(block->size()));
    }
  }
  const std::vector<std::uint8_t>& profile = encoding.facts.iccProfile;
  if (!profile.empty()) {
    jpeg_write_icc_profile(&compressor, profile.data(), static_cast<unsigned>(profile.size()));
  }
  while (compressor.next_scanline < compressor.image_height) {
    const auto row = static_cast<int>(compressor.next_scanline);
    // The library only reads the rows it is given.
    JSAMPROW rows[1] = {const_cast<JSAMPROW>(upright.Row(row))};
    jpeg_write_scanlines(&compressor, rows, 1);
    ReportProgress(progress, progress_phase::kWriting, row, upright.Height());
  }
  jpeg_finish_compress(&compressor);
  jpeg_destroy_compress(&compressor);
  return Failure::None;
}

// Encodes `image`, first converting it when its depth is not the one the
// library takes for this colour mode.
FailureReason Encode(const Sink& out, const RasterImage& image, const Encoding& encoding,
                     ProgressCallback progress) {
  const bool colour = !encoding.settings.grey;
  const bool usable = colour ? image.BitsPerPixel() == 24
                             : image.BitsPerPixel() == 8 && image.PaletteEntries() == 0;
  if (usable) return {.failure = Compress(out, image, encoding, progress)};
  RasterImage conv;
  if (!image.ConvertTo(conv, colour ? 24 : 8, 0)) return ConversionFailure(conv);
  Encoding fromCopy = encoding;
  fromCopy.sourceSpent = true;
  const Failure failure = Compress(out, conv, fromCopy, progress);
  conv.Release();
  return {.failure = failure};
}

// Why a header is refused before decoding starts: a picture no store can hold, or a file too
// short for the data its frame declares. Checked before the library allocates for the frame.
Failure HeaderFailure(const jpeg_decompress_struct& info, std::FILE* file) {
  const int components = info.out_color_components;
  // CMYK and YCCK come out as four components.
  if (components != 1 && components != 3) return Failure::Unsupported;
  if (!CheckedPixelBytes(info.output_width, info.output_height, components)) {
    return Failure::TooLarge;
  }
  if (MinimumCodedBytes(info) > BytesNotYetRead(info, file)) return Failure::Truncated;
  return Failure::None;
}

// The fewest eighths of `stored` libjpeg can decode that still give `needed` or more on both
// sides; 8 (whole) unless `needed` is at most half of `stored`. Never one eighth: that keeps each
// block's average alone, which aliases where vipsthumbnail's filter does not (PSNR 37 against 40
// dB on photo-like pictures); from two eighths the library's scaled transforms filter well.
unsigned DecodeEighths(PixelSize stored, PixelSize needed) {
  const auto covers = [](int side, unsigned eighths, int need) {
    // libjpeg rounds a scaled side up.
    return (static_cast<std::uint64_t>(side) * eighths + 7) / 8 >= static_cast<std::uint64_t>(need);
  };
  if (2LL * needed.width > stored.width || 2LL * needed.height > stored.height) return 8;
  unsigned eighths = 2;
  while (eighths < 8 && !(covers(stored.width, eighths, needed.width) &&
                          covers(stored.height, eighths, needed.height))) {
    ++eighths;
  }
  return eighths;
}

}  // namespace

JpegCodec::JpegCodec() {
  jpeg_std_error(&idleErrors_);
  idleErrors_.output_message = DropMessage;
}

Failure JpegCodec::DataFailure(bool endReached, bool dataDamaged) {
  endReached_ = endReached_ || endReached;
  if (dataDamaged) return endReached_ ? Failure::Truncated : Failure::Damaged;
  // A Huffman-coded file may lack its end marker alone: the library then reports every bit it
  // needed. An arithmetic coder may end its data early and read zeros from the marker on, so there
  // a missing marker cannot be told from missing data, and the file must be whole.
  if (endReached_ && (decompressor_.arith_code || !scanWatch_.AllCoded(decompressor_))) {
    return Failure::Truncated;
  }
  return Failure::None;
}

bool JpegCodec::FailRead(Failure failure) {
  if (failure != Failure::TooLarge) return Fail(failure);
  return FailTooLarge(decompressor_.image_width, decompressor_.image_height);
}

bool JpegCodec::FailScans() {
  return Fail(
      {.failure = Failure::TooManyScans, .scans = static_cast<std::uint64_t>(scanWatch_.lastScan)});
}

void JpegCodec::ReleaseFormat() {
  // Destroying frees only what creation made: harmless on a zeroed or destroyed object.
  decompressor_.err = &idleErrors_;
  jpeg_destroy_decompress(&decompressor_);
  blockArrays_.Release();
}

bool JpegCodec::ParseHeader() {
  unsigned char marker[2];
  if (std::fread(marker, sizeof marker, 1, File()) != 1 || marker[0] != 0xFF || marker[1] != 0xD8) {
    return false;
  }
  if (std::fseek(File(), 0, SEEK_SET) != 0) return Fail(Failure::Unreadable);
  endReached_ = false;
  scanWatch_ = {};

  ErrorTrap trap;
  decompressor_.err = Arm(trap);
  if (setjmp(trap.jump) != 0) {
    decompressor_.err = &idleErrors_;
    return scanWatch_.tooMuchWork ? FailScans() : FailRead(ReadFailureOf(trap));
  }
  jpeg_create_decompress(&decompressor_);
  markerNotes_.Attach(decompressor_, client_);
  blockArrays_.Install(reinterpret_cast<j_common_ptr>(&decompressor_), client_);
  jpeg_stdio_src(&decompressor_, File());
  jpeg_read_header(&decompressor_, TRUE);
  trap.inScans = true;
  const PixelSize fitted = ScaleToFit();
  jpeg_calc_output_dimensions(&decompressor_);
  const Failure refusal = HeaderFailure(decompressor_, File());
  if (refusal == Failure::None) {
    scanWatch_.Attach(decompressor_);
    // Reads every scan of a multi-scan file.
    jpeg_start_decompress(&decompressor_);
  }
  decompressor_.err = &idleErrors_;
  if (refusal != Failure::None) return FailRead(refusal);
  const Failure data = DataFailure(trap.endReached, trap.dataDamaged);
  if (data != Failure::None) return Fail(data);
  if (decompressor_.output_width == 0 || decompressor_.output_height == 0) {
    return Fail(Failure::Corrupt);
  }
  width_ = static_cast<int>(decompressor_.output_width);
  height_ = static_cast<int>(decompressor_.output_height);
  kind_ = decompressor_.out_color_components == 3 ? kKindJpegColor : kKindJpegGrey;
  facts_ = markerNotes_.Facts();
  facts_.fitted = fitted;
  return true;
}

PixelSize JpegCodec::ScaleToFit() {
  if (fitBox_.width < 1 || fitBox_.height < 1) return {};
  const PixelSize stored{static_cast<int>(decompressor_.image_width),
                         static_cast<int>(decompressor_.image_height)};
  if (stored.width < 1 || stored.height < 1) return {};
  const PixelSize fitted = FittedSize(stored, markerNotes_.Orientation(), fitBox_, true);
  decompressor_.scale_num = DecodeEighths(stored, fitted);
  decompressor_.scale_denom = 8;
  return fitted;
}

bool JpegCodec::DecodeRows() {
  if (!CreateTarget(kind_ == kKindJpegColor ? 24 : 8, 0)) return false;
  ErrorTrap trap;
  decompressor_.err = Arm(trap);
  if (setjmp(trap.jump) != 0) {
    decompressor_.err = &idleErrors_;
    return scanWatch_.tooMuchWork ? FailScans() : FailRead(ReadFailureOf(trap));
  }
  // Rows after damaged data would be made up; the read fails without decoding them.
  trap.inScans = true;
  while (decompressor_.output_scanline < decompressor_.output_height && !trap.dataDamaged) {
    const auto row = static_cast<int>(decompressor_.output_scanline);
    JSAMPROW rows[1] = {Target().Row(row)};
    jpeg_read_scanlines(&decompressor_, rows, 1);
    RowDone(row);
  }
  // Reads on to the end marker: a scan decoded out of step ends before its data does, and only
  // the bytes left over tell. Not through jpeg_finish_decompress, which frees what DataFailure
  // still reads; a file source never suspends.
  int read = JPEG_ROW_COMPLETED;
  while (!trap.dataDamaged && read != JPEG_REACHED_EOI && read != JPEG_SUSPENDED) {
    read = jpeg_consume_input(&decompressor_);
  }
  decompressor_.err = &idleErrors_;
  const Failure data = DataFailure(trap.endReached, trap.dataDamaged);
  return data == Failure::None || Fail(data);
}

int JpegCodec::Write(const char* path, const RasterImage& image, int quality, int colour,
                     int optimizeCoding, int smoothing, ProgressCallback progress) {
  return Write(path, image, quality, colour, optimizeCoding, smoothing, PictureFacts{}, progress);
}

int JpegCodec::Write(const char* path, const RasterImage& image, int quality, int colour,
                     int optimizeCoding, int smoothing, const PictureFacts& facts,
                     ProgressCallback progress) {
  const JpegSettings settings{.grey = colour != 1,
                              .quality = quality,
                              .optimizeCoding = optimizeCoding != 0,
                              .smoothing = smoothing,
                              .progressive = false};
  return WriteImage(path, image, settings, facts, false, progress, {}, nullptr);
}

int JpegCodec::Write(const char* path, RasterImage&& image, const JpegSettings& settings,
                     const PictureFacts& facts, ProgressCallback progress,
                     const platform::ReplaceRules& replace, SizeLimitedOutput* limit) {
  const int written = WriteImage(path, image, settings, facts, true, progress, replace, limit);
  image.Release();
  return written;
}

std::optional<std::uint64_t> JpegCodec::EncodedBytes(const RasterImage& image,
                                                     const JpegSettings& settings,
                                                     const PictureFacts& facts) {
  Close();
  write_.Begin();
  JpegByteCount count;
  const Failure failure =
      Valid(image, settings) ? write_.Note(Encode(&count, image, {settings, facts, false}, nullptr))
                             : Failure::InvalidArgument;
  Fail(failure);
  if (failure != Failure::None) return std::nullopt;
  return count.Bytes();
}

int JpegCodec::WriteImage(const char* path, const RasterImage& image, const JpegSettings& settings,
                          const PictureFacts& facts, bool sourceSpent, ProgressCallback progress,
                          const platform::ReplaceRules& replace, SizeLimitedOutput* limit) {
  Close();
  write_.Begin();
  const Encoding encoding{settings, facts, sourceSpent};
  // The rows the closing progress report speaks of: none when encoding never started.
  int height = 0;
  Failure failure = Failure::None;
  platform::OutputFile output;
  if (path == nullptr || !Valid(image, settings)) {
    failure = Failure::InvalidArgument;
  } else {
    failure = write_.Note(FailureOf(output.Open(path, replace)));
  }
  if (failure == Failure::None) {
    height = image.Height();
    failure = write_.Note(Encode(output.Stream(), image, encoding, progress));
  }
  ReportProgress(progress, progress_phase::kWriting, height - 1, height);
  failure = write_.Commit(output, failure, limit);
  // Kept where LastFailure reads it, as for a read.
  Fail(failure);
  return failure == Failure::None ? 1 : 0;
}

}  // namespace dropshrink
