/*
 * Rewrites an encoded WebP file so it carries the picture's colour profile, EXIF and XMP, each as
 * its own chunk. A libwebpmux mux is built over the file, each non-empty payload is set on it, and
 * the assembled result replaces the vector's contents. When all three payloads are empty, the file
 * is returned untouched.
 */
#include "engine/webp/WebpChunks.h"

#include <memory>
#include <span>

#include <webp/mux.h>

#include "engine/App1Payloads.h"

namespace dropshrink {
namespace {

struct MuxDelete {
  void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

WebPData DataOf(std::span<const std::uint8_t> bytes) {
  return {bytes.data(), bytes.size()};
}

}  // namespace

Failure AddWebpChunks(std::vector<std::uint8_t>& file, const PictureFacts& facts) {
  const struct {
    const char* name;
    std::span<const std::uint8_t> bytes;
  } chunks[] = {{"ICCP", facts.iccProfile},
                {"EXIF", ExifTiffOf(facts.exif)},
                {"XMP ", XmpPacketOf(facts.xmp)}};
  bool any = false;
  // True as soon as one payload has bytes; for example, XMP alone is enough to rebuild the file.
  for (const auto& chunk : chunks) any = any || !chunk.bytes.empty();
  if (!any) return Failure::None;
  const WebPData image = DataOf(file);
  // The mux refers to `file` while it is built; the assembled file is a copy of its own.
  const std::unique_ptr<WebPMux, MuxDelete> mux(WebPMuxCreate(&image, 0));
  if (mux == nullptr) return Failure::OutOfMemory;
  for (const auto& chunk : chunks) {
    if (chunk.bytes.empty()) continue;
    const WebPData data = DataOf(chunk.bytes);
    // With copy_data 0, the mux keeps pointing at the payload's bytes, so they must stay valid
    // until WebPMuxAssemble.
    if (WebPMuxSetChunk(mux.get(), chunk.name, &data, 0) != WEBP_MUX_OK) {
      return Failure::OutOfMemory;
    }
  }
  WebPData assembled{};
  if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
    WebPDataClear(&assembled);
    return Failure::OutOfMemory;
  }
  // The libwebp buffer is copied into `file` before it is freed, so the vector owns all the bytes
  // it ends with.
  file.assign(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  return Failure::None;
}

}  // namespace dropshrink
