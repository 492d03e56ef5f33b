/*
 * Reads HEIC and AVIF files in stages, and ParseHeader stops at the first stage that fails. It
 * first checks the ftyp brands, then loads the whole file into bytes_ and vets its boxes with
 * ScanHeifBoxes, and only then hands that same memory to libheif. Parsing leaves width_, height_,
 * the kind and any ICC profile for DecodeRows. DecodeRows asks libheif for interleaved RGB at 8 or
 * 16 bits a sample, then copies or rounds each row into the target. ReleaseFormat drops the
 * handle, context and bytes in the reverse of their making.
 */
#include "engine/readers/HeifReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "engine/readers/FileLength.h"
#include "engine/readers/HeifBoxScan.h"

namespace dropshrink {
namespace {

// This covers a box's 32-bit size and its four-character type.
constexpr std::size_t kBoxHeaderBytes = 8;
// The major brand and minor version come before the compatible brands.
constexpr std::size_t kBrandsAt = 8;
constexpr std::size_t kBrandBytes = 4;
// Enough for every brand real files list; later ones are not looked at.
constexpr std::size_t kMostFtypBytes = 256;
// A phone's photo is a few megabytes; the whole file is held in memory for libheif.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{512} << 20;

// Any one of these among the major or compatible brands makes the file this reader's; the AVIF
// brands are listed here too, so AVIF files take the same path.
constexpr std::array<std::string_view, 12> kHeifBrands = {
    "heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
// Of those brands, these mark the file as AVIF rather than HEIC in kind_.
constexpr std::array<std::string_view, 2> kAvifBrands = {"avif", "avis"};

// These deleters let std::unique_ptr hand libheif's objects back to libheif.
struct ReleaseHeifImage {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct FreeDecodingOptions {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

bool IsOneOf(std::string_view brand, std::span<const std::string_view> brands) {
  for (const std::string_view known : brands) {
    if (brand == known) return true;
  }
  return false;
}

std::uint32_t BigEndianU32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// heif-convert writes a 10- or 12-bit sample v as v << (16 - bits) in its 16-bit PNG, and
// pnmdepth 255 rounds that to the nearest of 255 steps: the same arithmetic, so the output is the
// reference's byte for byte. (ImageMagick's -depth 8 differs in thousands of the 5120 values.)
std::uint8_t RoundedTo8Bits(std::uint32_t sample, int bits) {
  // With 10 bits, 1023 becomes 65472, and (65472 × 255 + 32767) / 65535 = 255; 512 becomes 32768
  // and comes to 128.
  const std::uint32_t sixteen = sample << (16 - bits);
  return static_cast<std::uint8_t>((sixteen * 255 + 32767) / 65535);
}

}  // namespace

bool HeifReader::ParseHeader() {
  // A file that is not HEIF by its brands gives false with no failure recorded, unlike every later
  // step.
  if (!IsHeif()) return false;
  if (!ReadWholeFile()) return false;
  // Box errors stop here with the scan's own failure; a declared size that is too large is
  // reported with its width and height.
  const HeifScan scan = ScanHeifBoxes({bytes_.get(), static_cast<std::size_t>(length_)});
  if (scan.failure == Failure::TooLarge) return FailTooLarge(scan.width, scan.height);
  if (scan.failure != Failure::None) return Fail(scan.failure);
  if (!OpenWithLibheif()) return false;
  // libheif turns and mirrors the picture itself; an EXIF orientation inside is not applied on top.
  facts_.orientation = 1;
  ReadProfile();
  return true;
}

bool HeifReader::IsHeif() {
  std::array<std::uint8_t, kMostFtypBytes> ftyp{};
  const std::size_t got = std::fread(ftyp.data(), 1, ftyp.size(), File());
  if (got < kBrandsAt + kBrandBytes || std::memcmp(ftyp.data() + 4, "ftyp", 4) != 0) return false;
  const std::size_t declared = BigEndianU32(ftyp.data());
  // The end is clamped between the 8-byte header and the bytes read. A declared 24 with 256 read
  // ends at 24, checking the major brand at 8 and compatible brands at 16 and 20. A size below 8
  // leaves no brand, so the file is refused.
  const std::size_t end = std::min(std::max(declared, kBoxHeaderBytes), got);
  bool heif = false;
  bool avif = false;
  for (std::size_t at = kBrandsAt; at + kBrandBytes <= end; at += kBrandBytes) {
    // The minor version is no brand.
    if (at == kBrandsAt + kBrandBytes) continue;
    const std::string_view brand(reinterpret_cast<const char*>(ftyp.data() + at), kBrandBytes);
    heif = heif || IsOneOf(brand, kHeifBrands);
    avif = avif || IsOneOf(brand, kAvifBrands);
  }
  if (!heif) return false;
  kind_ = avif ? kKindAvif : kKindHeic;
  return true;
}

bool HeifReader::ReadWholeFile() {
  // LengthOf seeks back to the start, so the ftyp bytes IsHeif consumed are read again with the
  // rest.
  length_ = LengthOf(File());
  if (length_ > kMaxFileBytes) return Fail(Failure::TooLarge);
  // The check above bounds this at 512 MiB, and a failed allocation gives null rather than
  // throwing.
  bytes_.reset(new (std::nothrow) std::uint8_t[length_]);
  if (bytes_ == nullptr) return Fail(Failure::OutOfMemory);
  // A short read without a stream error means the file ended early.
  if (std::fread(bytes_.get(), 1, length_, File()) != length_) {
    return Fail(std::ferror(File()) != 0 ? Failure::Unreadable : Failure::Truncated);
  }
  return true;
}

bool HeifReader::OpenWithLibheif() {
  context_.reset(heif_context_alloc());
  if (context_ == nullptr) return Fail(Failure::OutOfMemory);
  heif_context_set_maximum_image_size_limit(context_.get(), static_cast<int>(kMaxHeifSide));
  const heif_error read =
      heif_context_read_from_memory_without_copy(context_.get(), bytes_.get(), length_, nullptr);
  if (read.code != heif_error_Ok) return FailFromLibheif(read);
  heif_image_handle* primary = nullptr;
  const heif_error got = heif_context_get_primary_image_handle(context_.get(), &primary);
  // The handle is owned before the error is looked at, so any handle returned is released either
  // way.
  primary_.reset(primary);
  if (got.code != heif_error_Ok) return FailFromLibheif(got);
  // The size as shown: after the turns and the crop.
  const int width = heif_image_handle_get_width(primary_.get());
  const int height = heif_image_handle_get_height(primary_.get());
  if (width < 1 || height < 1) return Fail(Failure::Corrupt);
  // This is checked again on the shown size, which may differ from the sizes the box scan checked.
  if (!IsHeifSizeAllowed(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
    return FailTooLarge(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
  }
  width_ = width;
  height_ = height;
  return true;
}

void HeifReader::ReadProfile() {
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(primary_.get());
  // Only the two ICC profile kinds are read; any other kind leaves the facts without a profile.
  if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return;
  const std::size_t bytes = heif_image_handle_get_raw_color_profile_size(primary_.get());
  // The size is bounded before the vector is made; a profile rejected here or below is dropped,
  // not treated as a failure.
  if (bytes == 0 || bytes > kMaxIccProfileBytes) return;
  std::vector<std::uint8_t> profile(bytes);
  if (heif_image_handle_get_raw_color_profile(primary_.get(), profile.data()).code ==
          heif_error_Ok &&
      IsWholeIccProfile(profile)) {
    facts_.iccProfile = std::move(profile);
  }
}

bool HeifReader::DecodeRows() {
  const int storedBits = heif_image_handle_get_luma_bits_per_pixel(primary_.get());
  // Luma depth picks the output format: above 8 bits, 16-bit little-endian samples are asked for,
  // so 10 and 12 bits can be rounded here.
  if (storedBits < 1 || storedBits > 16) return Fail(Failure::Unsupported);
  const bool deep = storedBits > 8;
  const std::unique_ptr<heif_decoding_options, FreeDecodingOptions> options(
      heif_decoding_options_alloc());
  if (options == nullptr) return Fail(Failure::OutOfMemory);
  // A picture libheif could only partly decode fails rather than comes out in part.
  options->strict_decoding = 1;
  heif_image* decoded = nullptr;
  const heif_error error = heif_decode_image(
      primary_.get(), &decoded, heif_colorspace_RGB,
      deep ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, options.get());
  const std::unique_ptr<heif_image, ReleaseHeifImage> image(decoded);
  if (error.code != heif_error_Ok) return FailFromLibheif(error);
  // Rows are copied at the size OpenWithLibheif recorded, so a decoded picture of any other size
  // is refused.
  if (image == nullptr || heif_image_get_width(image.get(), heif_channel_interleaved) != width_ ||
      heif_image_get_height(image.get(), heif_channel_interleaved) != height_) {
    return Fail(Failure::Corrupt);
  }
  int stride = 0;
  const std::uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
  const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3 * (deep ? 2 : 1);
  // The stride must hold a whole row. The sample range must be the stored depth for deep pictures,
  // or 8 otherwise, since RoundedTo8Bits shifts by it.
  if (plane == nullptr || stride < 0 || static_cast<std::size_t>(stride) < rowBytes ||
      bits != (deep ? storedBits : 8)) {
    return Fail(Failure::Corrupt);
  }
  // The target is created only after the decode has succeeded and its plane has been checked.
  if (!CreateTarget(24, 0)) return false;
  for (int row = 0; row < height_; ++row) {
    const std::uint8_t* in =
        plane + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride);
    std::uint8_t* out = Target().Row(row);
    if (!deep) {
      std::memcpy(out, in, rowBytes);
    } else {
      // A row holds rowBytes / 2 samples, two bytes each with the low byte first, and each gives
      // one output byte: a width of 100 gives 600 bytes in and 300 out.
      for (std::size_t i = 0; i < rowBytes / 2; ++i) {
        out[i] = RoundedTo8Bits(static_cast<std::uint32_t>(in[2 * i] | in[2 * i + 1] << 8), bits);
      }
    }
    RowDone(row);
  }
  return true;
}

bool HeifReader::FailFromLibheif(const heif_error& error) {
  // An End_of_data within invalid input counts as a cut file, matching Truncated from the box
  // scan. A security limit hit during allocation counts as a picture too large.
  switch (error.code) {
    case heif_error_Invalid_input:
      return Fail(error.subcode == heif_suberror_End_of_data ? Failure::Truncated
                                                             : Failure::Corrupt);
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature:
    case heif_error_Color_profile_does_not_exist:
      return Fail(Failure::Unsupported);
    case heif_error_Memory_allocation_error:
      return Fail(error.subcode == heif_suberror_Security_limit_exceeded ? Failure::TooLarge
                                                                         : Failure::OutOfMemory);
    case heif_error_Decoder_plugin_error:
      return Fail(Failure::Damaged);
    default:
      return Fail(Failure::Corrupt);
  }
}

void HeifReader::ReleaseFormat() {
  // The handle goes before the context, and the context before the bytes it reads; length_ returns
  // to 0 with them.
  primary_.reset();
  context_.reset();
  bytes_.reset();
  length_ = 0;
}

}  // namespace dropshrink
