#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/MappedStore.h"
#include "engine/PictureFormat.h"
#include "engine/ReaderSkeleton.h"
#include "engine/readers/DevelopBudget.h"

struct JxlDecoderStruct;

namespace dropshrink {

struct DestroyJxlDecoder {
  void operator()(JxlDecoderStruct* decoder) const;
};

// The heap bytes libjxl holds at the height of decoding a picture of this size with this many
// extra channels (alpha is one): its frame in float planes and the buffers around them, measured
// per pixel with room to spare.
std::uint64_t JxlDecodePeakBytes(std::uint64_t width, std::uint64_t height,
                                 std::uint32_t extraChannels);

// JPEG XL files through libjxl, bare codestreams and containers, lossy (XYB) or lossless: grey
// becomes 8-bit grey, colour 24-bit RGB, and either with alpha 32-bit ARGB; libjxl rounds deeper
// and float samples to the nearest of 256 levels (djxl 0.7 asked for 8 bits writes 16-bit samples
// under an 8-bit header; its 16 bits rounded by pamdepth 255 are these). Pixels not in sRGB carry
// the profile libjxl gives for them. An animation gives its first frame as shown; a preview is not
// looked at. The orientation stays as stored and goes to the facts, as for the other readers, so a
// picture to be fitted is turned once, by the writer. libjxl holds the whole frame on its heap: a
// decode takes its proven peak from the develop budget first, and a picture whose peak exceeds the
// whole budget is refused from its header.
class JxlReader : public ReaderSkeleton<JxlReader> {
 public:
  static constexpr std::string_view kFormatName = "JPEG XL";
  // How its files are named and offered to it; the reader chain lists them in its order.
  static constexpr std::string_view kSuffixes[] = {".jxl"};
  static constexpr std::string_view kMediaTypes[] = {"image/jxl"};
  static constexpr PictureFormat kFormats[] = {{"JPEG XL", kSuffixes, kMediaTypes}};

  JxlReader() = default;
  ~JxlReader() { Close(); }

 private:
  friend class ReaderSkeleton<JxlReader>;

  bool ParseHeader();
  bool DecodeRows();
  void ReleaseFormat();

  // The whole file into data_, for libjxl to read in place.
  bool ReadWholeFile();
  // Runs the decoder to its next event; a failure says why.
  bool NextEvent(int wanted);
  // Fails for a status other than the one awaited; `error` is what libjxl's own error means there:
  // a header that does not parse, or coded picture data it cannot follow.
  bool FailFromStatus(int status, Failure error);
  bool ReadBasicInfo();
  // Asks for sRGB where libjxl may choose, and keeps the profile of the pixels it gives.
  void ChooseColour();
  // Writes a run of libjxl's decoded pixels into the target's row.
  void TakePixels(std::size_t x, std::size_t y, std::size_t count, const std::uint8_t* pixels);
  static void TakePixelsCallback(void* reader, std::size_t x, std::size_t y, std::size_t count,
                                 const void* pixels);

  MappedStore data_;
  // libjxl reads data_ in place: the decoder goes before it.
  std::unique_ptr<JxlDecoderStruct, DestroyJxlDecoder> decoder_;
  // Samples a pixel libjxl gives: grey, grey and alpha, RGB or RGBA.
  std::uint32_t channels_ = 0;
  std::uint32_t extraChannels_ = 0;
  // Coded in XYB, so the decoder chooses the colour space of the pixels it gives.
  bool xyb_ = false;
  DevelopShare share_;
};

}  // namespace dropshrink
