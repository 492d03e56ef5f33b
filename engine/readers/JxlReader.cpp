#include "engine/readers/JxlReader.h"

#include <jxl/decode.h>
#include <jxl/encode.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/CheckedSize.h"
#include "engine/readers/FileLength.h"

namespace dropshrink {
namespace {

// Enough for JxlSignatureCheck to tell a codestream (FF 0A) or a container box from anything else.
constexpr std::size_t kSignatureBytes = 12;
// libjxl's heap per pixel at its peak, measured with /usr/bin/time -v on 3 and 12 megapixel
// pictures (less the store and the file): at most 21 bytes for grey or RGB, lossy or lossless,
// 8 or 16 bits; each extra channel, alpha among them, adds up to 32 more (lossy RGBA, 47 in all).
constexpr std::uint64_t kPeakBytesPerPixel = 24;
constexpr std::uint64_t kPeakBytesPerExtraChannel = 40;
// Its tables and buffers whatever the size.
constexpr std::uint64_t kPeakFixedBytes = std::uint64_t{16} << 20;

bool IsSrgb(const JxlColorEncoding& colour) {
  return colour.white_point == JXL_WHITE_POINT_D65 &&
         colour.transfer_function == JXL_TRANSFER_FUNCTION_SRGB &&
         (colour.color_space == JXL_COLOR_SPACE_GRAY ||
          (colour.color_space == JXL_COLOR_SPACE_RGB && colour.primaries == JXL_PRIMARIES_SRGB));
}

}  // namespace

void DestroyJxlDecoder::operator()(JxlDecoderStruct* decoder) const {
  JxlDecoderDestroy(decoder);
}

std::uint64_t JxlDecodePeakBytes(std::uint64_t width, std::uint64_t height,
                                 std::uint32_t extraChannels) {
  // Each side is below 2^32 (libjxl's own limit is 2^30) and the channels below 2^32, so neither
  // product overflows, and the last is compared before it is made.
  const std::uint64_t pixels = width * height;
  const std::uint64_t perPixel = kPeakBytesPerPixel + kPeakBytesPerExtraChannel * extraChannels;
  if (pixels > (UINT64_MAX - kPeakFixedBytes) / perPixel) return UINT64_MAX;
  return pixels * perPixel + kPeakFixedBytes;
}

bool JxlReader::ParseHeader() {
  std::array<std::uint8_t, kSignatureBytes> signature{};
  const std::size_t got = std::fread(signature.data(), 1, signature.size(), File());
  const JxlSignature kind = JxlSignatureCheck(signature.data(), got);
  if (kind != JXL_SIG_CODESTREAM && kind != JXL_SIG_CONTAINER) return false;
  kind_ = kKindJxl;
  if (!ReadWholeFile()) return false;
  decoder_.reset(JxlDecoderCreate(nullptr));
  if (decoder_ == nullptr) return Fail(Failure::OutOfMemory);
  JxlDecoderStruct* decoder = decoder_.get();
  // The whole file is given at once; needing more of it means it was cut short.
  if (JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                             JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetKeepOrientation(decoder, JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(decoder, data_.Data(), data_.Size()) != JXL_DEC_SUCCESS) {
    return Fail(Failure::Unsupported);
  }
  if (!NextEvent(JXL_DEC_BASIC_INFO) || !ReadBasicInfo()) return false;
  if (!NextEvent(JXL_DEC_COLOR_ENCODING)) return false;
  ChooseColour();
  return true;
}

bool JxlReader::ReadWholeFile() {
  const std::uint64_t length = LengthOf(File());
  if (length == 0) return Fail(Failure::Unreadable);
  if (length > UINT32_MAX) return Fail(Failure::TooLarge);
  if (!data_.Allocate(static_cast<std::uint32_t>(length), kTempPrefix, nullptr)) {
    return Fail(data_.LastReason());
  }
  if (std::fread(data_.Data(), 1, data_.Size(), File()) != data_.Size()) {
    return Fail(std::ferror(File()) != 0 ? Failure::Unreadable : Failure::Truncated);
  }
  return true;
}

bool JxlReader::NextEvent(int wanted) {
  const JxlDecoderStatus status = JxlDecoderProcessInput(decoder_.get());
  return status == static_cast<JxlDecoderStatus>(wanted) ||
         FailFromStatus(status, Failure::Corrupt);
}

bool JxlReader::ReadBasicInfo() {
  JxlBasicInfo info{};
  if (JxlDecoderGetBasicInfo(decoder_.get(), &info) != JXL_DEC_SUCCESS) {
    return Fail(Failure::Corrupt);
  }
  if (info.xsize < 1 || info.ysize < 1) return Fail(Failure::Corrupt);
  extraChannels_ = info.num_extra_channels;
  const bool alpha = info.alpha_bits > 0;
  const bool grey = info.num_color_channels == 1;
  if (!grey && info.num_color_channels != 3) return Fail(Failure::Unsupported);
  channels_ = (grey ? 1 : 3) + (alpha ? 1 : 0);
  // Refused by proof before anything is decoded: the store for the rows, and libjxl's own peak.
  const std::int64_t storedBytes = alpha ? 4 : grey ? 1 : 3;
  if (!CheckedPixelBytes(info.xsize, info.ysize, storedBytes) || info.xsize > INT32_MAX ||
      info.ysize > INT32_MAX ||
      JxlDecodePeakBytes(info.xsize, info.ysize, extraChannels_) > DevelopBudgetBytes()) {
    return FailTooLarge(info.xsize, info.ysize);
  }
  width_ = static_cast<int>(info.xsize);
  height_ = static_cast<int>(info.ysize);
  facts_.orientation =
      info.orientation >= JXL_ORIENT_IDENTITY && info.orientation <= JXL_ORIENT_ANTI_TRANSPOSE
          ? static_cast<int>(info.orientation)
          : 1;
  xyb_ = info.uses_original_profile == JXL_FALSE;
  return true;
}

void JxlReader::ChooseColour() {
  JxlDecoderStruct* decoder = decoder_.get();
  // XYB pixels come out in a colour space the decoder may choose: for an original given as an ICC
  // profile it takes linear sRGB, which 8 bits a sample cannot hold without banding in the
  // shadows, so sRGB is asked for. An original it can name it gives in that space, as djxl does.
  if (xyb_ &&
      JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                         nullptr) != JXL_DEC_SUCCESS) {
    JxlColorEncoding srgb{};
    JxlColorEncodingSetToSRGB(&srgb, channels_ < 3 ? JXL_TRUE : JXL_FALSE);
    // Refused, the decoder keeps its own choice, whose profile the facts then carry.
    JxlDecoderSetPreferredColorProfile(decoder, &srgb);
  }
  // sRGB pixels need no profile, as a JPEG without one is taken for sRGB.
  JxlColorEncoding data{};
  if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &data) ==
          JXL_DEC_SUCCESS &&
      IsSrgb(data)) {
    return;
  }
  std::size_t bytes = 0;
  if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &bytes) !=
          JXL_DEC_SUCCESS ||
      bytes == 0 || bytes > kMaxIccProfileBytes) {
    return;
  }
  std::vector<std::uint8_t> profile(bytes);
  if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                     profile.data(), profile.size()) == JXL_DEC_SUCCESS &&
      IsWholeIccProfile(profile)) {
    facts_.iccProfile = std::move(profile);
  }
}

bool JxlReader::DecodeRows() {
  // Proven to fit the budget at Open; taking it waits for the decodes and develops running beside.
  if (!share_.Take(JxlDecodePeakBytes(static_cast<std::uint64_t>(width_),
                                      static_cast<std::uint64_t>(height_), extraChannels_))) {
    return FailTooLarge(static_cast<std::uint64_t>(width_), static_cast<std::uint64_t>(height_));
  }
  const std::int32_t bits = channels_ == 1 ? 8 : channels_ == 3 ? 24 : 32;
  if (!CreateTarget(bits, 0)) return false;
  const JxlPixelFormat format{channels_, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  JxlDecoderStruct* decoder = decoder_.get();
  // The decoder asks for somewhere to put the first frame's pixels, then gives them.
  JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
  if (status != JXL_DEC_NEED_IMAGE_OUT_BUFFER) return FailFromStatus(status, Failure::Damaged);
  if (JxlDecoderSetImageOutCallback(decoder, &format, TakePixelsCallback, this) !=
      JXL_DEC_SUCCESS) {
    return Fail(Failure::Unsupported);
  }
  status = JxlDecoderProcessInput(decoder);
  return status == JXL_DEC_FULL_IMAGE || FailFromStatus(status, Failure::Damaged);
}

bool JxlReader::FailFromStatus(int status, Failure error) {
  switch (status) {
    case JXL_DEC_NEED_MORE_INPUT:
      return Fail(Failure::Truncated);
    case JXL_DEC_ERROR:
      return Fail(error);
    default:
      // An event not asked for, or the end without a picture.
      return Fail(Failure::Corrupt);
  }
}

void JxlReader::TakePixelsCallback(void* reader, std::size_t x, std::size_t y, std::size_t count,
                                   const void* pixels) {
  static_cast<JxlReader*>(reader)->TakePixels(x, y, count,
                                              static_cast<const std::uint8_t*>(pixels));
}

void JxlReader::TakePixels(std::size_t x, std::size_t y, std::size_t count,
                           const std::uint8_t* pixels) {
  const auto width = static_cast<std::size_t>(width_);
  if (y >= static_cast<std::size_t>(height_) || x >= width || count > width - x) return;
  std::uint8_t* out = Target().Row(static_cast<std::int32_t>(y));
  switch (channels_) {
    case 1:
    case 3:
      std::memcpy(out + x * channels_, pixels, count * channels_);
      break;
    case 2:
      // Grey with alpha: alpha, then the grey level as red, green and blue.
      for (std::uint8_t* argb = out + x * 4; count-- > 0; argb += 4, pixels += 2) {
        argb[0] = pixels[1];
        argb[1] = argb[2] = argb[3] = pixels[0];
      }
      break;
    default:
      for (std::uint8_t* argb = out + x * 4; count-- > 0; argb += 4, pixels += 4) {
        argb[0] = pixels[3];
        argb[1] = pixels[0];
        argb[2] = pixels[1];
        argb[3] = pixels[2];
      }
      break;
  }
}

void JxlReader::ReleaseFormat() {
  // The share goes once libjxl has let go of its memory.
  decoder_.reset();
  data_.Free(true);
  share_.Release();
  channels_ = 0;
  extraChannels_ = 0;
  xyb_ = false;
}

}  // namespace dropshrink
