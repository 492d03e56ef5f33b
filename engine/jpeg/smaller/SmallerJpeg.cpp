#include "engine/jpeg/smaller/SmallerJpeg.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <vector>

#include <jerror.h>

#include "engine/jpeg/JpegClientData.h"
#include "engine/jpeg/smaller/BlockPlanes.h"
#include "engine/jpeg/smaller/ForwardTransform.h"
#include "engine/jpeg/smaller/HuffmanLengths.h"
#include "engine/jpeg/smaller/MemoryDestination.h"
#include "engine/jpeg/smaller/OwnedBlockArrays.h"
#include "engine/jpeg/smaller/QuantTables.h"
#include "engine/jpeg/smaller/ScanScripts.h"
#include "engine/jpeg/smaller/SequentialBound.h"
#include "engine/jpeg/smaller/TrellisBlock.h"

namespace dropshrink {
namespace {

// libjpeg hands its error manager back to error_exit; the jump lands in the function that owns
// the compressor. Nothing here has a destructor.
struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void TrapError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// The program writes no log: a conversion's result is its only message.
void DropMessage(j_common_ptr) {}

// Everything with a destructor that the encoding needs, made before the jump point in a frame the
// jump never leaves.
struct Encoding {
  BlockPlanes& planes;
  OwnedBlockArrays& blocks;
  std::uint32_t width;
  std::uint32_t height;
  std::int32_t quality;
  std::span<const JpegMarker> markers;
  std::span<const std::uint8_t> iccProfile;
  std::vector<ScanPart> parts;
  // The AC symbols of the chosen values, luminance's and chroma's.
  std::array<SymbolCounts, 2> acCounts{};
  std::vector<std::uint64_t> scanBytes{};
  // Per part and way, the bytes measured.
  std::vector<std::vector<std::uint64_t>> wayBytes{};
  std::vector<std::size_t> chosen{};
  ScanList script{};
  MemoryDestination trial{};
  MemoryDestination smallest{};
};

// Measured best at equal Butteraugli and SSIMULACRA on photographs: the squared quantisation steps
// of error one bit is worth.
constexpr float kLambda = 0.02f;

// Below this many bytes a progressive file's repeated headers may outweigh what its scans save.
constexpr std::size_t kSequentialMayWin = 64 * 1024;

// Quantises every block with the compressor's tables, weighing bits by `lengths` per table
// (luminance, chroma) and error by `lambda`, and counts the symbols the result uses. Only the
// last pass writes its values, over the unquantised ones.
void QuantizeAll(const Encoding& encoding, const jpeg_compress_struct& compressor,
                 const std::array<CodeLengths, 2>& lengths, float lambda, bool last,
                 std::array<SymbolCounts, 2>& counts) {
  counts = {};
  BlockPlanes& planes = encoding.planes;
  std::int16_t raw[64];
  JBLOCK scratch;
  for (std::int32_t c = 0; c < planes.Components(); ++c) {
    const std::size_t table = c == 0 ? 0 : 1;
    const jpeg_component_info& component = compressor.comp_info[c];
    const UINT16* quant = compressor.quant_tbl_ptrs[component.quant_tbl_no]->quantval;
    const TrellisRate rate(lengths[table], lambda);
    const PlaneGeometry& g = planes.Geometry(c);
    for (std::uint32_t row = 0; row < g.heightInBlocks; ++row) {
      for (std::uint32_t column = 0; column < g.widthInBlocks; ++column) {
        std::int16_t* block = planes.Block(c, row, column);
        JCOEF* out = scratch;
        if (last) {
          std::copy_n(block, 64, raw);
          out = block;
        }
        TrellisBlock(last ? raw : block, quant, rate, out);
        CountAcSymbols(out, counts[table]);
      }
    }
  }
}

// The lengths the standard tables give.
std::array<CodeLengths, 2> StandardLengths(const jpeg_compress_struct& compressor) {
  return {LengthsOf(*compressor.ac_huff_tbl_ptrs[0]), LengthsOf(*compressor.ac_huff_tbl_ptrs[1])};
}

// The lengths tables optimised for `counts` give.
std::array<CodeLengths, 2> LengthsFor(const std::array<SymbolCounts, 2>& counts) {
  return {OptimalLengths(counts[0]), OptimalLengths(counts[1])};
}

// The bits of AC data with `counts` under tables optimised for them: codes and magnitude bits.
std::uint64_t AcBits(const std::array<SymbolCounts, 2>& counts) {
  std::uint64_t bits = 0;
  for (const SymbolCounts& table : counts) {
    const CodeLengths lengths = OptimalLengths(table);
    for (std::size_t s = 0; s < 256; ++s) bits += std::uint64_t{table[s]} * (lengths[s] + (s & 15));
  }
  return bits;
}

// One complete file of the coefficients into `destination`: with `script`, or sequential when it
// is empty.
void WriteTrial(jpeg_compress_struct& compressor, jvirt_barray_ptr* arrays, const ScanList& script,
                const Encoding& encoding, MemoryDestination& destination) {
  destination.Install(compressor);
  compressor.optimize_coding = TRUE;
  compressor.scan_info = script.empty() ? nullptr : script.data();
  compressor.num_scans = static_cast<int>(script.size());
  jpeg_write_coefficients(&compressor, arrays);
  for (const JpegMarker& marker : encoding.markers) {
    jpeg_write_marker(&compressor, marker.code, marker.payload.data(),
                      static_cast<unsigned>(marker.payload.size()));
  }
  if (!encoding.iccProfile.empty()) {
    jpeg_write_icc_profile(&compressor, encoding.iccProfile.data(),
                           static_cast<unsigned>(encoding.iccProfile.size()));
  }
  jpeg_finish_compress(&compressor);
}

// Chooses the quantisation tables and every block's values for them, leaving the values in the
// planes, their AC symbols in encoding.acCounts and the tables in the compressor. The quality's own
// tables, and those reshaped for the eye; the reshaped ones code photographs in fewer bytes, but
// content made mostly of the finest detail (a one-pixel checkerboard) can take more with them than
// plain rounding takes with the quality's own: such a picture keeps them, so that it never grows.
// The first pass of the trellis weighs the standard tables' lengths, the second those its own
// values' optimised tables give.
void ChooseTables(Encoding& encoding, jpeg_compress_struct& compressor) {
  const JQUANT_TBL plain[2] = {*compressor.quant_tbl_ptrs[0], *compressor.quant_tbl_ptrs[1]};
  ShapeTables(compressor);
  const JQUANT_TBL shaped[2] = {*compressor.quant_tbl_ptrs[0], *compressor.quant_tbl_ptrs[1]};
  std::array<SymbolCounts, 2>& counts = encoding.acCounts;
  QuantizeAll(encoding, compressor, StandardLengths(compressor), kLambda, false, counts);
  const std::uint64_t shapedBits = AcBits(counts);
  const std::array<CodeLengths, 2> shapedLengths = LengthsFor(counts);
  *compressor.quant_tbl_ptrs[0] = plain[0];
  *compressor.quant_tbl_ptrs[1] = plain[1];
  QuantizeAll(encoding, compressor, {}, 0, false, counts);
  if (AcBits(counts) < shapedBits) {
    QuantizeAll(encoding, compressor, StandardLengths(compressor), kLambda, false, counts);
    QuantizeAll(encoding, compressor, LengthsFor(counts), kLambda, true, counts);
  } else {
    *compressor.quant_tbl_ptrs[0] = shaped[0];
    *compressor.quant_tbl_ptrs[1] = shaped[1];
    QuantizeAll(encoding, compressor, shapedLengths, kLambda, true, counts);
  }
}

// Writes encoding.script into encoding.trial and keeps it when smaller than encoding.smallest.
void KeepIfSmaller(Encoding& encoding, jpeg_compress_struct& compressor) {
  WriteTrial(compressor, encoding.blocks.Handles(), encoding.script, encoding, encoding.trial);
  if (encoding.trial.Size() < encoding.smallest.Size()) encoding.smallest.Swap(encoding.trial);
}

// Writes the trial files that between them send every part every way, measures each part's
// scans in them, then the file of each part's smallest way unless a trial was that file; leaves
// the smallest file in encoding.smallest.
void ChooseScans(Encoding& encoding, jpeg_compress_struct& compressor) {
  const std::vector<ScanPart>& parts = encoding.parts;
  encoding.wayBytes.assign(parts.size(), {});
  for (std::size_t p = 0; p < parts.size(); ++p) {
    encoding.wayBytes[p].assign(parts[p].ways.size(), UINT64_MAX);
  }
  const std::size_t trials = TrialCount(parts);
  for (std::size_t t = 0; t < trials; ++t) {
    encoding.script = Compose(parts, TrialWays(parts, t));
    MemoryDestination& written = t == 0 ? encoding.smallest : encoding.trial;
    WriteTrial(compressor, encoding.blocks.Handles(), encoding.script, encoding, written);
    if (ScanBytes(written.Data(), written.Size(), encoding.scanBytes)) {
      std::size_t scan = 0;
      for (std::size_t p = 0; p < parts.size(); ++p) {
        const std::size_t way = std::min(t, parts[p].ways.size() - 1);
        std::uint64_t sum = 0;
        for (std::size_t s = 0; s < parts[p].ways[way].size(); ++s) {
          sum += encoding.scanBytes[scan++];
        }
        encoding.wayBytes[p][way] = sum;
      }
    }
    if (t > 0 && encoding.trial.Size() < encoding.smallest.Size())
      encoding.smallest.Swap(encoding.trial);
  }
  encoding.chosen.assign(parts.size(), 0);
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::vector<std::uint64_t>& bytes = encoding.wayBytes[p];
    for (std::size_t w = 0; w < bytes.size(); ++w) {
      if (bytes[w] < bytes[encoding.chosen[p]]) encoding.chosen[p] = w;
    }
  }
  for (std::size_t t = 0; t < trials; ++t) {
    if (TrialWays(parts, t) == encoding.chosen) return;
  }
  encoding.script = Compose(parts, encoding.chosen);
  KeepIfSmaller(encoding, compressor);
}

// A progressive file repeats its Huffman tables and scan headers for every scan, which only the
// smallest pictures feel: for those, one sequential scan may take fewer bytes, unless it is
// known to take more.
void TrySequential(Encoding& encoding, jpeg_compress_struct& compressor) {
  const std::size_t smallest = encoding.smallest.Size();
  if (smallest >= kSequentialMayWin ||
      SequentialBytesAtLeast(encoding.planes, encoding.acCounts,
                             BytesBeforeTables(encoding.smallest.Data(), smallest)) >= smallest) {
    return;
  }
  encoding.script.clear();
  KeepIfSmaller(encoding, compressor);
}

// Owns the compressor from creation to destruction, so a library error lands here; leaves the
// smallest file in encoding.smallest. The steps it calls hold nothing with a destructor across a
// library call, since the error jumps over their frames.
Failure Encode(Encoding& encoding) {
  jpeg_compress_struct compressor{};
  JpegClientData client;
  ErrorTrap trap;
  compressor.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = TrapError;
  trap.manager.output_message = DropMessage;
  if (setjmp(trap.jump) != 0) {
    const bool memory = trap.manager.msg_code == JERR_OUT_OF_MEMORY;
    jpeg_destroy_compress(&compressor);
    return memory ? Failure::OutOfMemory : Failure::InvalidArgument;
  }
  jpeg_create_compress(&compressor);
  compressor.image_width = encoding.width;
  compressor.image_height = encoding.height;
  compressor.input_components = encoding.planes.Components();
  compressor.in_color_space = encoding.planes.Components() == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&compressor);
  jpeg_set_quality(&compressor, encoding.quality, TRUE);
  encoding.blocks.Install(compressor, client);
  ChooseTables(encoding, compressor);
  ChooseScans(encoding, compressor);
  TrySequential(encoding, compressor);
  jpeg_destroy_compress(&compressor);
  return Failure::None;
}

}  // namespace

SmallerResult WriteSmallerJpeg(RowSource& rows, std::int32_t width, std::int32_t height,
                               std::int32_t components, std::int32_t quality,
                               std::span<const JpegMarker> markers,
                               std::span<const std::uint8_t> iccProfile, JpegOutput& output) {
  if (width < 1 || height < 1 || (components != 1 && components != 3) || quality < 1 ||
      quality > 100) {
    return {.failure = Failure::InvalidArgument};
  }
  if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
    return {.failure = Failure::TooLarge};
  }
  for (const JpegMarker& marker : markers) {
    // One segment's length field counts itself.
    if (marker.payload.size() > 65533) return {.failure = Failure::InvalidArgument};
  }
  // The library splits a profile over as many segments as it needs, up to 255.
  if (iccProfile.size() > std::size_t{255} * 65519) return {.failure = Failure::InvalidArgument};
  BlockPlanes planes;
  if (!planes.Allocate(components, static_cast<std::uint32_t>(width),
                       static_cast<std::uint32_t>(height)) ||
      !ForwardTransform(rows, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                        planes)) {
    return {.failure = Failure::OutOfMemory};
  }
  rows.AllRead();
  OwnedBlockArrays blocks;
  if (!blocks.Allocate(planes)) return {.failure = Failure::OutOfMemory};
  Encoding encoding{.planes = planes,
                    .blocks = blocks,
                    .width = static_cast<std::uint32_t>(width),
                    .height = static_cast<std::uint32_t>(height),
                    .quality = quality,
                    .markers = markers,
                    .iccProfile = iccProfile,
                    .parts = ScanParts(components)};
  const Failure failure = Encode(encoding);
  if (failure != Failure::None) return {.failure = failure};
  if (const Failure put = output.Put({encoding.smallest.Data(), encoding.smallest.Size()});
      put != Failure::None) {
    return {.failure = put};
  }
  return {.bytes = encoding.smallest.Size()};
}

}  // namespace dropshrink
