#include "engine/metadata/HeifMetadata.h"

#include <libheif/heif.h>

#include <memory>
#include <string_view>

namespace dropshrink {
namespace {

// Larger blocks are no EXIF or XMP a JPEG file could carry, whatever they hold.
constexpr std::size_t kMostBlockBytes = 4 << 20;
// An EXIF block opens with the offset of its TIFF header, counted from the end of the offset.
constexpr std::size_t kOffsetBytes = 4;
constexpr std::size_t kTiffHeaderBytes = 8;

struct FreeContext {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct FreeHandle {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

bool IsTiffHeader(const std::uint8_t* at) {
  return (at[0] == 'I' && at[1] == 'I' && at[2] == 42 && at[3] == 0) ||
         (at[0] == 'M' && at[1] == 'M' && at[2] == 0 && at[3] == 42);
}

// The bytes of metadata block `id`; empty, with `loss` set, when it cannot be had.
std::vector<std::uint8_t> Block(const heif_image_handle* image, heif_item_id id,
                                MetadataLoss& loss) {
  const std::size_t size = heif_image_handle_get_metadata_size(image, id);
  if (size > kMostBlockBytes) {
    loss = MetadataLoss::TooLarge;
    return {};
  }
  std::vector<std::uint8_t> bytes(size);
  if (size == 0 || heif_image_handle_get_metadata(image, id, bytes.data()).code != heif_error_Ok) {
    loss = MetadataLoss::Damaged;
    return {};
  }
  return bytes;
}

// The TIFF structure inside an EXIF block; empty, with `loss` set, when the offset leads nowhere.
std::vector<std::uint8_t> ExifTiff(const std::vector<std::uint8_t>& block, MetadataLoss& loss) {
  if (block.size() < kOffsetBytes + kTiffHeaderBytes) {
    loss = MetadataLoss::Damaged;
    return {};
  }
  const std::uint64_t offset = (std::uint64_t{block[0]} << 24) | (std::uint64_t{block[1]} << 16) |
                               (std::uint64_t{block[2]} << 8) | block[3];
  // Checked in subtraction form: the header lies whole inside the block.
  if (offset > block.size() - kOffsetBytes - kTiffHeaderBytes ||
      !IsTiffHeader(block.data() + kOffsetBytes + offset)) {
    loss = MetadataLoss::Damaged;
    return {};
  }
  return {block.begin() + static_cast<std::ptrdiff_t>(kOffsetBytes + offset), block.end()};
}

// The first block of `type` (and of `contentType`, when given) of the image; 0 when none.
heif_item_id FirstBlock(const heif_image_handle* image, const char* type,
                        std::string_view contentType) {
  const int count = heif_image_handle_get_number_of_metadata_blocks(image, type);
  if (count <= 0) return 0;
  std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
  const int listed =
      heif_image_handle_get_list_of_metadata_block_IDs(image, type, ids.data(), count);
  for (int i = 0; i < listed && i < count; ++i) {
    const heif_item_id id = ids[static_cast<std::size_t>(i)];
    const char* content = heif_image_handle_get_metadata_content_type(image, id);
    if (contentType.empty() || (content != nullptr && contentType == content)) return id;
  }
  return 0;
}

}  // namespace

HeifMetadata ReadHeifMetadata(const char* path) {
  HeifMetadata metadata;
  const std::unique_ptr<heif_context, FreeContext> context(heif_context_alloc());
  if (context == nullptr ||
      heif_context_read_from_file(context.get(), path, nullptr).code != heif_error_Ok) {
    return metadata;
  }
  heif_image_handle* primary = nullptr;
  const heif_error got = heif_context_get_primary_image_handle(context.get(), &primary);
  const std::unique_ptr<heif_image_handle, FreeHandle> image(primary);
  if (got.code != heif_error_Ok) return metadata;
  metadata.heif = true;
  if (const heif_item_id exif = FirstBlock(image.get(), "Exif", {}); exif != 0) {
    const std::vector<std::uint8_t> block = Block(image.get(), exif, metadata.loss);
    if (!block.empty()) metadata.exifTiff = ExifTiff(block, metadata.loss);
  }
  if (const heif_item_id xmp = FirstBlock(image.get(), "mime", "application/rdf+xml"); xmp != 0) {
    const std::vector<std::uint8_t> packet = Block(image.get(), xmp, metadata.loss);
    metadata.xmpPacket.assign(packet.begin(), packet.end());
  }
  return metadata;
}

}  // namespace dropshrink
