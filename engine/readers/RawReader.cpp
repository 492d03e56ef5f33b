#include "engine/readers/RawReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <new>
#include <string_view>

#include <libraw/libraw.h>

#include "engine/FitSize.h"

namespace dropshrink {
namespace {

// LibRaw's sensor samples: 16 bits, one a pixel on a mosaic, up to four otherwise.
constexpr std::uint64_t kMosaicSampleBytes = 2;
constexpr std::uint64_t kFullSampleBytes = 8;
// LibRaw's picture (4 samples of 16 bits), its 8-bit RGB copy, and the store's rows.
constexpr std::uint64_t kPictureBytes = 8;
constexpr std::uint64_t kRgbBytes = 3;
// The default demosaic's tiles and the colour conversion's tables, with room to spare.
constexpr std::uint64_t kScratchBytes = std::uint64_t{16} << 20;

struct ClearProcessedImage {
  void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

// LibRaw's failures come back as codes; an exception from a build that lets one out becomes one.
template <class Call>
int Guarded(Call call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return LIBRAW_UNSUFFICIENT_MEMORY;
  } catch (...) {
    return LIBRAW_UNSPECIFIED_ERROR;
  }
}

// LibRaw reports data that ended early with an offset of -1, other bad data with its offset.
void NoteDataError(void* context, const char* /*file*/, const int offset) {
  auto* errors = static_cast<RawDataErrors*>(context);
  (offset < 0 ? errors->endedEarly : errors->damaged) = true;
}

// Allocation failures become LibRaw's own error codes; nothing is printed.
void IgnoreMemoryError(void* /*context*/, const char* /*file*/, const char* /*where*/) {}

bool HasRawSuffix(const char* path) {
  const std::string_view name(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return false;
  std::string_view suffix = name.substr(dot);
  return std::ranges::any_of(RawReader::kSuffixes, [&](std::string_view known) {
    return known.size() == suffix.size() &&
           std::equal(known.begin(), known.end(), suffix.begin(), [](char a, char b) {
             return a == std::tolower(static_cast<unsigned char>(b));
           });
  });
}

}  // namespace

void DeleteLibRaw::operator()(LibRaw* raw) const {
  delete raw;
}

std::uint64_t DevelopPeakBytes(const RawHeader& header, bool halfSize) {
  const std::uint64_t sensor =
      header.rawWidth * header.rawHeight * (header.mosaic ? kMosaicSampleBytes : kFullSampleBytes);
  const std::uint64_t width = halfSize ? (header.width + 1) / 2 : header.width;
  const std::uint64_t height = halfSize ? (header.height + 1) / 2 : header.height;
  // The 8-bit copy is made while LibRaw's picture and the sensor data are held; the sensor data
  // and the picture go before the store is made.
  const std::uint64_t developing = sensor + width * height * (kPictureBytes + kRgbBytes);
  const std::uint64_t copying = width * height * 2 * kRgbBytes;
  return std::max(developing, copying) + kScratchBytes;
}

int OrientationOfFlip(int flip) {
  constexpr std::array<int, 8> kOrientations = {1, 2, 4, 3, 5, 8, 6, 7};
  if (flip < 0 || flip >= static_cast<int>(kOrientations.size())) return 1;
  return kOrientations[static_cast<std::size_t>(flip)];
}

bool RawReader::ParseHeader() {
  raw_.reset(new (std::nothrow) LibRaw(LIBRAW_OPTIONS_NONE));
  if (raw_ == nullptr) return Fail(Failure::OutOfMemory);
  errors_ = {};
  raw_->set_dataerror_handler(NoteDataError, &errors_);
  raw_->set_memerror_handler(IgnoreMemoryError, nullptr);
  const int opened = Guarded([&] { return raw_->open_file(path_); });
  if (opened != LIBRAW_SUCCESS) return RefuseFromOpen(opened);
  const libraw_image_sizes_t& sizes = raw_->imgdata.sizes;
  if (sizes.width == 0 || sizes.height == 0 || sizes.raw_width == 0 || sizes.raw_height == 0) {
    return RefuseFromOpen(LIBRAW_FILE_UNSUPPORTED);
  }
  header_ = {.rawWidth = sizes.raw_width,
             .rawHeight = sizes.raw_height,
             .width = sizes.width,
             .height = sizes.height,
             .mosaic = raw_->imgdata.idata.filters != 0};
  kind_ = kKindRaw;
  width_ = sizes.width;
  height_ = sizes.height;
  facts_.orientation = OrientationOfFlip(sizes.flip);
  HalveToFit();
  if (DevelopPeakBytes(header_, halfSize_) > DevelopBudgetBytes()) {
    return FailTooLarge(header_.width, header_.height);
  }
  return true;
}

void RawReader::HalveToFit() {
  halfSize_ = false;
  if (fitBox_.width < 1 || fitBox_.height < 1 || !header_.mosaic) return;
  // A stretched or turned sensor develops to another shape than its header's: it is fitted
  // after a whole develop instead.
  if (raw_->imgdata.sizes.pixel_aspect != 1.0 || raw_->is_fuji_rotated() != 0) return;
  const PixelSize fitted = FittedSize({width_, height_}, facts_.orientation, fitBox_, false);
  if (2LL * fitted.width > width_ || 2LL * fitted.height > height_) return;
  halfSize_ = true;
  facts_.fitted = fitted;
}

bool RawReader::RefuseFromOpen(int code) {
  // Any file is offered: only one named as a RAW is told why LibRaw would not have it.
  if (!HasRawSuffix(path_)) return false;
  switch (code) {
    case LIBRAW_UNSUFFICIENT_MEMORY:
      return Fail(Failure::OutOfMemory);
    case LIBRAW_TOO_BIG:
      return Fail(Failure::TooLarge);
    case LIBRAW_IO_ERROR:
    case LIBRAW_DATA_ERROR:
      if (errors_.endedEarly) return Fail(Failure::Truncated);
      return Fail(Failure::NotRawFile);
    default:
      return Fail(Failure::NotRawFile);
  }
}

bool RawReader::FailFromLibRaw(int code) {
  if (errors_.endedEarly) return Fail(Failure::Truncated);
  switch (code) {
    case LIBRAW_UNSUFFICIENT_MEMORY:
    case LIBRAW_MEMPOOL_OVERFLOW:
      return Fail(Failure::OutOfMemory);
    case LIBRAW_TOO_BIG:
      return FailTooLarge(header_.width, header_.height);
    case LIBRAW_FILE_UNSUPPORTED:
    case LIBRAW_NOT_IMPLEMENTED:
      return Fail(Failure::Unsupported);
    case LIBRAW_IO_ERROR:
      return Fail(Failure::Truncated);
    case LIBRAW_DATA_ERROR:
      return Fail(Failure::Damaged);
    default:
      return Fail(Failure::Corrupt);
  }
}

bool RawReader::DecodeRows() {
  libraw_output_params_t& params = raw_->imgdata.params;
  params.use_camera_wb = 1;
  params.output_color = 1;
  params.output_bps = 8;
  params.half_size = halfSize_ ? 1 : 0;
  // The pipeline turns the picture, as for every other format.
  params.user_flip = 0;
  if (!share_.Take(DevelopPeakBytes(header_, halfSize_))) {
    return FailTooLarge(header_.width, header_.height);
  }
  if (const int unpacked = Guarded([&] { return raw_->unpack(); }); unpacked != LIBRAW_SUCCESS) {
    return FailFromLibRaw(unpacked);
  }
  // LibRaw fills what it could not read and goes on; a picture made up in part is no develop.
  if (errors_.endedEarly) return Fail(Failure::Truncated);
  if (errors_.damaged) return Fail(Failure::Damaged);
  if (const int processed = Guarded([&] { return raw_->dcraw_process(); });
      processed != LIBRAW_SUCCESS) {
    return FailFromLibRaw(processed);
  }
  if (errors_.endedEarly) return Fail(Failure::Truncated);
  if (errors_.damaged) return Fail(Failure::Damaged);
  libraw_processed_image_t* developed = nullptr;
  const int made = Guarded([&] {
    int code = LIBRAW_SUCCESS;
    developed = raw_->dcraw_make_mem_image(&code);
    return code;
  });
  const std::unique_ptr<libraw_processed_image_t, ClearProcessedImage> image(developed);
  if (made != LIBRAW_SUCCESS || image == nullptr) return FailFromLibRaw(made);
  const std::uint64_t rowBytes = std::uint64_t{image->width} * kRgbBytes;
  if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 8 ||
      image->width == 0 || image->height == 0 || image->data_size != rowBytes * image->height) {
    return Fail(Failure::Corrupt);
  }
  // The sensor data and LibRaw's picture go before the store is made.
  raw_->recycle();
  width_ = image->width;
  height_ = image->height;
  if (!CreateTarget(24, 0)) return false;
  for (int row = 0; row < height_; ++row) {
    std::memcpy(Target().Row(row), image->data + rowBytes * static_cast<std::uint64_t>(row),
                rowBytes);
    RowDone(row);
  }
  return true;
}

void RawReader::ReleaseFormat() {
  raw_.reset();
  share_.Release();
  header_ = {};
  halfSize_ = false;
}

}  // namespace dropshrink
