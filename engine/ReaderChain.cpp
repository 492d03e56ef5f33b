#include "engine/ReaderChain.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <type_traits>
#include <utility>

#include "engine/FileFunctions.h"
#include "engine/ReaderContract.h"
#include "engine/jpeg/JpegCodec.h"
#include "engine/readers/BmpReader.h"
#include "engine/readers/HeifReader.h"
#include "engine/readers/JxlReader.h"
#include "engine/readers/PcdReader.h"
#include "engine/readers/PcxReader.h"
#include "engine/readers/PngReader.h"
#include "engine/readers/RawReader.h"
#include "engine/readers/TiffReader.h"
#include "engine/readers/WebpReader.h"
#include "platform/files/FileFacts.h"
#include "platform/files/Files.h"

namespace dropshrink {
namespace {

enum class Attempt { Refused, Decoded, Failed };

// The 768 × 512 base image of a Photo CD file.
constexpr int kPhotoCdResolution = 2;

// Where the chain stands: whether a reader took the file, and the reason to give when the file
// ends unread.
struct Chain {
  Attempt attempt = Attempt::Refused;
  FailureReason reason{Failure::NotThisFormat, {}, {}};
  // The decoding reader's, once one has decoded.
  PictureFacts facts;
};

template <ImageReader Reader, class... OpenArguments>
void TryReader(Chain& chain, Reader& reader, const char* path, RasterImage& target,
               OpenArguments... openArguments) {
  if (chain.attempt != Attempt::Refused) return;
  if (reader.Open(path, target, openArguments..., nullptr) != 1) {
    // A reader that knew the file but refused its variant says more than the readers after it.
    const FailureReason refusal = reader.LastReason();
    if (chain.reason.failure == Failure::NotThisFormat) chain.reason = refusal;
    reader.Close();
    return;
  }
  if (reader.Read() == 1) {
    chain.attempt = Attempt::Decoded;
    chain.reason = {};
    chain.facts = reader.Facts();
    return;
  }
  chain.attempt = Attempt::Failed;
  chain.reason = reader.LastReason();
  reader.Close();
}

// Every reader, in the order a file is offered to them. The formats they declare, in this order,
// are the ones users are told about. Most camera RAW files are TIFF structures whose first image is
// a small preview, so LibRaw sees a file before the TIFF reader; it refuses a plain TIFF. A bare
// JPEG XL codestream is told by two bytes alone, so its reader comes last.
template <class... Each>
struct ReaderList {};
using Readers = ReaderList<JpegCodec, BmpReader, RawReader, TiffReader, PngReader, PcxReader,
                           PcdReader, HeifReader, WebpReader, JxlReader>;

template <class... Each>
constexpr auto FormatsOf(ReaderList<Each...>) {
  std::array<PictureFormat, (std::size(Each::kFormats) + ...)> formats{};
  auto at = formats.begin();
  ((at = std::ranges::copy(Each::kFormats, at).out), ...);
  return formats;
}

constexpr auto kFormats = FormatsOf(Readers{});

template <class Reader>
void Offer(Chain& chain, const char* path, RasterImage& target, PixelSize box) {
  if (chain.attempt != Attempt::Refused) return;
  Reader reader;
  // A reader that can decode smaller does so for a picture that is to be shrunk.
  if constexpr (requires { reader.FitInto(box); }) reader.FitInto(box);
  if constexpr (std::is_same_v<Reader, PcdReader>) {
    TryReader(chain, reader, path, target, kPhotoCdResolution);
  } else {
    TryReader(chain, reader, path, target);
  }
}

// The first reader whose Open accepts the file owns it: a failed Read ends the chain, even if a
// later reader could have read the file.
template <class... Each>
Chain OfferToReaders(ReaderList<Each...>, const char* path, RasterImage& target, PixelSize box) {
  Chain chain;
  (Offer<Each>(chain, path, target, box), ...);
  return chain;
}

}  // namespace

std::span<const PictureFormat> ReaderFormats() {
  return kFormats;
}

ConversionOutcome SourceRefusal(const char* path) {
  if (!FileExists(path)) {
    if (platform::NameTooLong(path)) return {kSourceUnreadable, {Failure::PathTooLong, {}, {}}};
    return {kSourceMissing, {Failure::SourceMissing, {}, {}}};
  }
  // A FIFO or a device would block a reader's open or never end; a folder reads as nothing.
  if (!platform::IsRegularFile(path)) {
    return {kSourceUnreadable, {Failure::NotRegularFile, {}, {}}};
  }
  // Every reader wants at least its signature.
  if (platform::RegularFileSize(path) == 0u) {
    return {kSourceUnreadable, {Failure::NotThisFormat, {}, {}}};
  }
  return {};
}

ConversionOutcome ReadImageFileWithReason(const char* path, RasterImage& target) {
  PictureFacts facts;
  return ReadImageFileWithReason(path, target, facts);
}

ConversionOutcome ReadImageFileWithReason(const char* path, RasterImage& target,
                                          PictureFacts& facts) {
  return ReadImageFileWithReason(path, target, facts, {});
}

ConversionOutcome ReadImageFileWithReason(const char* path, RasterImage& target,
                                          PictureFacts& facts, PixelSize box) {
  if (ConversionOutcome refusal = SourceRefusal(path); refusal.result != kSucceeded) {
    return refusal;
  }
  Chain chain = OfferToReaders(Readers{}, path, target, box);
  if (chain.attempt == Attempt::Decoded) {
    facts = std::move(chain.facts);
    return {kSucceeded, {}};
  }
  if (chain.reason.failure == Failure::None) chain.reason.failure = Failure::Corrupt;
  return {kSourceUnreadable, chain.reason};
}

ConversionResult ReadImageFile(const char* path, RasterImage& target) {
  return ReadImageFileWithReason(path, target).result;
}

}  // namespace dropshrink
