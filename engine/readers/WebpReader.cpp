#include "engine/readers/WebpReader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "engine/ExifOrientation.h"
#include "engine/FitSize.h"

namespace dropshrink {
namespace {

// "RIFF", the size of what follows, "WEBP".
constexpr std::size_t kRiffHeaderBytes = 12;
constexpr std::size_t kRiffSizeAt = 4;
constexpr std::size_t kFourccBytes = 4;
// The RIFF size counts from "WEBP" on, which at least one chunk header follows.
constexpr std::uint32_t kSmallestRiffSize = 12;
constexpr std::uint64_t kRiffSizeExcluded = 8;
constexpr int kRgbBytes = 3;
// Coded data handed to the decoder at a time, so rows are reported as they come.
constexpr std::size_t kFeedBytes = 64 * 1024;
// Rows decoded beyond each side of a band, even, as the chroma rows pair up.
constexpr int kBandMargin = 2;
// Some writers start the EXIF chunk as a JPEG's APP1 block does.
constexpr std::array<std::uint8_t, 6> kExifPrefix = {'E', 'x', 'i', 'f', 0, 0};

struct DeleteDecoder {
  void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

Failure FailureOf(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return Failure::OutOfMemory;
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return Failure::Unsupported;
    case VP8_STATUS_NOT_ENOUGH_DATA:
    case VP8_STATUS_SUSPENDED:
      return Failure::Truncated;
    default:
      return Failure::Corrupt;
  }
}

std::uint32_t LittleEndianU32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

// The payload of the first chunk of this kind, inside the demuxer's data; empty when there is none.
std::span<const std::uint8_t> FirstChunk(const WebPDemuxer* demuxer, const char* fourcc) {
  WebPChunkIterator chunk{};
  std::span<const std::uint8_t> payload;
  if (WebPDemuxGetChunk(demuxer, fourcc, 1, &chunk) != 0) {
    payload = {chunk.chunk.bytes, chunk.chunk.size};
  }
  WebPDemuxReleaseChunkIterator(&chunk);
  return payload;
}

}  // namespace

void DeleteDemuxer::operator()(WebPDemuxer* demuxer) const {
  WebPDemuxDelete(demuxer);
}

bool WebpReader::ParseHeader() {
  if (!ReadRiff()) return false;
  WebPBitstreamFeatures features{};
  const VP8StatusCode status = WebPGetFeatures(data_.Data(), data_.Size(), &features);
  if (status != VP8_STATUS_OK) return Fail(FailureOf(status));
  width_ = features.width;
  height_ = features.height;
  if (!ReadFirstFrame()) return false;
  ReadFacts();
  ScaleToFit();
  return true;
}

void WebpReader::ScaleToFit() {
  scaled_ = false;
  if (fitBox_.width < 1 || fitBox_.height < 1) return;
  // Only a frame that fills its canvas: a frame's place on a shrunk canvas would not be whole
  // pixels.
  if (frameX_ != 0 || frameY_ != 0 || frameWidth_ != width_ || frameHeight_ != height_) return;
  const PixelSize fitted = FittedSize({width_, height_}, facts_.orientation, fitBox_, false);
  // Twice the size written leaves the last step to the resampler's filter, as for JPEG.
  if (2LL * fitted.width > width_ || 2LL * fitted.height > height_) return;
  const PixelSize decoded{2 * fitted.width, 2 * fitted.height};
  // libwebp writes a shrunk picture in one go: only one a store holds whole.
  if (std::uint64_t{static_cast<std::uint32_t>(decoded.width)} * kRgbBytes *
          static_cast<std::uint32_t>(decoded.height) >
      MappedStore::kBandedAboveBytes) {
    return;
  }
  width_ = decoded.width;
  height_ = decoded.height;
  frameWidth_ = decoded.width;
  frameHeight_ = decoded.height;
  facts_.fitted = fitted;
  scaled_ = true;
}

bool WebpReader::ReadRiff() {
  std::array<std::uint8_t, kRiffHeaderBytes> header{};
  if (std::fread(header.data(), header.size(), 1, File()) != 1) return false;
  if (std::memcmp(header.data(), "RIFF", kFourccBytes) != 0 ||
      std::memcmp(header.data() + kRiffHeaderBytes - kFourccBytes, "WEBP", kFourccBytes) != 0) {
    return false;
  }
  const std::uint32_t riffSize = LittleEndianU32(header.data() + kRiffSizeAt);
  if (riffSize < kSmallestRiffSize) return Fail(Failure::Corrupt);
  const std::uint64_t fileBytes = riffSize + kRiffSizeExcluded;
  if (fileBytes > UINT32_MAX) return Fail(Failure::Corrupt);
  if (std::fseek(File(), 0, SEEK_END) != 0) return Fail(Failure::Unreadable);
  const long length = std::ftell(File());
  if (length < 0) return Fail(Failure::Unreadable);
  // Bytes after the RIFF data are left unread, as every WebP decoder leaves them.
  if (static_cast<std::uint64_t>(length) < fileBytes) return Fail(Failure::Truncated);
  if (!data_.Allocate(static_cast<std::uint32_t>(fileBytes), kTempPrefix, nullptr)) {
    return Fail(data_.LastReason());
  }
  if (std::fseek(File(), 0, SEEK_SET) != 0 ||
      std::fread(data_.Data(), data_.Size(), 1, File()) != 1) {
    return Fail(std::ferror(File()) != 0 ? Failure::Unreadable : Failure::Truncated);
  }
  return true;
}

bool WebpReader::ReadFirstFrame() {
  const WebPData whole{data_.Data(), data_.Size()};
  WebPDemuxState state = WEBP_DEMUX_PARSING_HEADER;
  demuxer_.reset(WebPDemuxPartial(&whole, &state));
  if (state == WEBP_DEMUX_PARSE_ERROR) return Fail(Failure::Corrupt);
  // The whole RIFF data is there: a demuxer short of its end met a chunk that runs past it.
  if (demuxer_ == nullptr || state != WEBP_DEMUX_DONE) return Fail(Failure::Truncated);

  WebPIterator frame{};
  const bool found = WebPDemuxGetFrame(demuxer_.get(), 1, &frame) != 0;
  if (found) {
    frame_ = frame.fragment.bytes;
    frameBytes_ = frame.fragment.size;
    frameX_ = frame.x_offset;
    frameY_ = frame.y_offset;
    frameWidth_ = frame.width;
    frameHeight_ = frame.height;
  }
  WebPDemuxReleaseIterator(&frame);
  if (!found || frame_ == nullptr || frameBytes_ == 0) return Fail(Failure::Corrupt);
  // The frame is decoded into the canvas's rows, so it must lie within them.
  if (width_ < 1 || height_ < 1 || frameX_ < 0 || frameY_ < 0 || frameWidth_ < 1 ||
      frameHeight_ < 1 || std::int64_t{frameX_} + frameWidth_ > width_ ||
      std::int64_t{frameY_} + frameHeight_ > height_) {
    return Fail(Failure::Corrupt);
  }
  WebPBitstreamFeatures features{};
  const VP8StatusCode status = WebPGetFeatures(frame_, frameBytes_, &features);
  if (status != VP8_STATUS_OK) return Fail(FailureOf(status));
  if (features.width != frameWidth_ || features.height != frameHeight_) {
    return Fail(Failure::Corrupt);
  }
  constexpr int kLossless = 2;
  kind_ = features.format == kLossless ? kKindWebpLossless : kKindWebpLossy;
  return true;
}

void WebpReader::ReadFacts() {
  const std::span<const std::uint8_t> profile = FirstChunk(demuxer_.get(), "ICCP");
  if (IsWholeIccProfile(profile)) facts_.iccProfile.assign(profile.begin(), profile.end());
  std::span<const std::uint8_t> exif = FirstChunk(demuxer_.get(), "EXIF");
  if (exif.size() >= kExifPrefix.size() &&
      std::equal(kExifPrefix.begin(), kExifPrefix.end(), exif.begin())) {
    exif = exif.subspan(kExifPrefix.size());
  }
  facts_.orientation = ExifOrientation(exif);
}

bool WebpReader::DecodeRows() {
  if (!CreateTarget(24, 0)) return false;
  // The lossless decoder keeps the whole picture itself, four bytes a pixel, whatever the rows
  // are asked for; decoding it band by band would only repeat its work.
  const std::uint64_t frameRowBytes = std::uint64_t{Target().RowBytes()};
  const bool large =
      frameRowBytes * static_cast<std::uint64_t>(frameHeight_) > MappedStore::kBandedAboveBytes;
  if (scaled_) return DecodeScaled();
  return kind_ == kKindWebpLossy && large ? DecodeInBands() : DecodeWhole();
}

bool WebpReader::DecodeScaled() {
  WebPDecoderConfig config;
  if (WebPInitDecoderConfig(&config) == 0) return Fail(Failure::Unsupported);
  config.options.use_scaling = 1;
  config.options.scaled_width = width_;
  config.options.scaled_height = height_;
  config.output.colorspace = MODE_RGB;
  config.output.is_external_memory = 1;
  WebPRGBABuffer& rgb = config.output.u.RGBA;
  rgb.rgba = Target().Rows(0, height_);
  rgb.stride = static_cast<int>(Target().RowBytes());
  rgb.size = Target().PixelBytes();
  const VP8StatusCode status = WebPDecode(frame_, frameBytes_, &config);
  if (status != VP8_STATUS_OK) return Fail(FailureOf(status));
  RowsDoneUpTo(height_);
  return true;
}

bool WebpReader::DecodeWhole() {
  WebPDecoderConfig config;
  if (WebPInitDecoderConfig(&config) == 0) return Fail(Failure::Unsupported);
  config.output.colorspace = MODE_RGB;
  config.output.is_external_memory = 1;
  WebPRGBABuffer& rgb = config.output.u.RGBA;
  const std::size_t rowBytes = Target().RowBytes();
  rgb.rgba = Target().Row(frameY_) + static_cast<std::size_t>(frameX_) * kRgbBytes;
  rgb.stride = static_cast<int>(rowBytes);
  // From the frame's first pixel to the canvas's end; the decoder checks that its rows fit.
  rgb.size = rowBytes * static_cast<std::size_t>(height_ - frameY_) -
             static_cast<std::size_t>(frameX_) * kRgbBytes;
  const std::unique_ptr<WebPIDecoder, DeleteDecoder> decoder(WebPIDecode(nullptr, 0, &config));
  if (decoder == nullptr) return Fail(Failure::OutOfMemory);
  RowsDoneUpTo(frameY_);
  for (std::size_t fed = 0; fed < frameBytes_;) {
    fed += std::min(kFeedBytes, frameBytes_ - fed);
    const VP8StatusCode status = WebPIUpdate(decoder.get(), frame_, fed);
    if (status == VP8_STATUS_OK) {
      RowsDoneUpTo(height_);
      return true;
    }
    if (status != VP8_STATUS_SUSPENDED) return Fail(FailureOf(status));
    int decodedRows = 0;
    if (WebPIDecGetRGB(decoder.get(), &decodedRows, nullptr, nullptr, nullptr) != nullptr) {
      RowsDoneUpTo(frameY_ + std::clamp(decodedRows, 0, frameHeight_));
      // The rows so far are written; only the window around them stays in memory.
      Target().Row(frameY_ + std::clamp(decodedRows, 1, frameHeight_) - 1);
    }
  }
  return Fail(Failure::Truncated);
}

bool WebpReader::DecodeInBands() {
  // Each band is decoded from the frame's start, so its cost grows with the number of bands: a
  // band holds as many bytes as a store small enough to be held whole.
  const int bandRows = std::max(
      kBandMargin * 2,
      static_cast<int>(MappedStore::kBandedAboveBytes / Target().RowBytes()) - 2 * kBandMargin);
  RowsDoneUpTo(frameY_);
  for (int first = 0; first < frameHeight_; first += bandRows) {
    const int end = std::min(frameHeight_, first + bandRows);
    const Failure failure = DecodeCrop(first, end);
    if (failure != Failure::None) return Fail(failure);
    RowsDoneUpTo(frameY_ + end);
  }
  RowsDoneUpTo(height_);
  return true;
}

Failure WebpReader::DecodeCrop(int first, int end) {
  // The decoder upsamples chroma from the rows inside its crop alone, so a crop's first and last
  // rows differ from the whole frame's; a crop a margin wider on each side, starting on an even
  // row as the chroma rows do, gives the band's rows as a whole decode would. The margin's first
  // row, already decoded by the band before, is kept aside and put back.
  const int top = std::max(0, first - kBandMargin);
  const int bottom = std::min(frameHeight_, end + kBandMargin);
  WebPDecoderConfig config;
  if (WebPInitDecoderConfig(&config) == 0) return Failure::Unsupported;
  config.options.use_cropping = 1;
  config.options.crop_left = 0;
  config.options.crop_top = top;
  config.options.crop_width = frameWidth_;
  config.options.crop_height = bottom - top;
  config.output.colorspace = MODE_RGB;
  config.output.is_external_memory = 1;
  WebPRGBABuffer& rgb = config.output.u.RGBA;
  const std::size_t rowBytes = Target().RowBytes();
  const std::size_t frameBytes = static_cast<std::size_t>(frameWidth_) * kRgbBytes;
  rgb.rgba =
      Target().Rows(frameY_ + top, bottom - top) + static_cast<std::size_t>(frameX_) * kRgbBytes;
  rgb.stride = static_cast<int>(rowBytes);
  rgb.size = rowBytes * static_cast<std::size_t>(bottom - top - 1) + frameBytes;
  std::vector<std::uint8_t> kept;
  if (top > 0) kept.assign(rgb.rgba, rgb.rgba + frameBytes);
  const VP8StatusCode status = WebPDecode(frame_, frameBytes_, &config);
  if (top > 0) std::copy(kept.begin(), kept.end(), rgb.rgba);
  return status == VP8_STATUS_OK ? Failure::None : FailureOf(status);
}

void WebpReader::RowsDoneUpTo(int row) {
  for (; rowsDone_ < std::min(row, height_); ++rowsDone_) RowDone(rowsDone_);
}

void WebpReader::ReleaseFormat() {
  demuxer_.reset();
  data_.Free(true);
  frame_ = nullptr;
  frameBytes_ = 0;
  frameX_ = 0;
  frameY_ = 0;
  frameWidth_ = 0;
  frameHeight_ = 0;
  rowsDone_ = 0;
  scaled_ = false;
}

}  // namespace dropshrink
