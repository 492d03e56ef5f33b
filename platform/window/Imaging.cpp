/*
 * Keeps every image and graphics object in one process-wide store, reached through TheStore, which
 * hands out integer handles from two HandleTables. Images enter only through AddImage, which
 * converts them to premultiplied ARGB32. Each graphics object pairs a QPainter with the handle of
 * the image it draws on. The graphicsHandles list follows the graphics table, so DisposeImage can
 * delete the painters aimed at an image before it removes the image. StartImaging must succeed
 * before images are loaded or created; lookups, drawing and disposal check only that their handles
 * exist.
 */
#include "platform/window/Imaging.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <memory>
#include <vector>

#include "platform/window/HandleTable.h"

namespace platform {
namespace {

// Every stored image holds this format. ReadPicture converts back to plain ARGB32, and
// CreateBitmapFromPicture builds in plain ARGB32 before AddImage converts it.
constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

struct GraphicsRecord {
  // The image the painter was begun on, which DisposeImage and both draw functions compare
  // against.
  ImageHandle target;
  // Owned by the record, so removing the record from its table destroys the painter and ends its
  // painting.
  std::unique_ptr<QPainter> painter;
};

struct Store {
  // Set by the first successful StartImaging and never cleared.
  bool started = false;
  // Counts successful starts, so each one returns a new nonzero token: 1, then 2, and so on.
  std::uintptr_t lastToken = 0;
  HandleTable<QImage> images;
  HandleTable<GraphicsRecord> graphics;
  // Kept in step with the graphics table by GetImageGraphics and DeleteGraphics.
  std::vector<GraphicsHandle> graphicsHandles;
};

Store& TheStore() {
  // Built on first use and shared by every function here; no lock guards it.
  static Store store;
  return store;
}

ImageResult AddImage(QImage image) {
  if (image.isNull()) return {ImagingStatus::OutOfMemory, 0};
  if (image.format() != kFormat) image = image.convertToFormat(kFormat);
  // convertToFormat can fail too, and it then returns a null image.
  if (image.isNull()) return {ImagingStatus::OutOfMemory, 0};
  return {ImagingStatus::Ok, TheStore().images.Add(std::move(image))};
}

QPainter* Painter(GraphicsHandle graphics) {
  GraphicsRecord* record = TheStore().graphics.Find(graphics);
  return record == nullptr ? nullptr : record->painter.get();
}

}  // namespace

ImagingStart StartImaging(const ImagingStartup& startup) {
  // Only version 1 is accepted; the other startup fields are not read.
  if (startup.version != 1) return {ImagingStatus::UnsupportedVersion, 0};
  Store& store = TheStore();
  store.started = true;
  return {ImagingStatus::Ok, ++store.lastToken};
}

ImageResult LoadImageFromStream(BlockStream& stream) {
  if (!TheStore().started) return {ImagingStatus::NotStarted, 0};
  // Decoding covers the bytes from the current position to the end, not the whole stream.
  const std::size_t position = stream.Position();
  const std::size_t size = stream.Size();
  // An empty remainder has nothing to decode.
  if (position >= size) return {ImagingStatus::UnknownImageFormat, 0};

  QByteArray bytes(static_cast<qsizetype>(size - position), Qt::Uninitialized);
  const std::size_t count = stream.Read(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()),
                                                  static_cast<std::size_t>(bytes.size())));
  // Read may return fewer bytes than were asked for; truncating keeps the uninitialized tail away
  // from the decoder.
  bytes.truncate(static_cast<qsizetype>(count));

  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // The reader detects the format from the bytes, and a single read() takes only the first frame.
  QImageReader reader(&buffer);
  QImage image = reader.read();
  if (image.isNull()) return {ImagingStatus::UnknownImageFormat, 0};
  return AddImage(std::move(image));
}

ImagingStatus SelectActiveFrame(ImageHandle image, const Guid& dimension, unsigned index) {
  if (TheStore().images.Find(image) == nullptr) return ImagingStatus::InvalidParameter;
  // Only frame 0 of the time dimension exists, so any other pair is refused even for a valid
  // image.
  if (dimension != kFrameDimensionTime || index != 0) return ImagingStatus::InvalidParameter;
  return ImagingStatus::Ok;
}

ImageResult CreateBitmap(int width, int height) {
  if (!TheStore().started) return {ImagingStatus::NotStarted, 0};
  if (width <= 0 || height <= 0) return {ImagingStatus::InvalidParameter, 0};
  QImage image(width, height, kFormat);
  if (image.isNull()) return {ImagingStatus::OutOfMemory, 0};
  // A new QImage holds uninitialized pixels, so it is cleared to fully transparent.
  image.fill(Qt::transparent);
  return AddImage(std::move(image));
}

ImageResult CreateBitmapFromPicture(const Picture& picture) {
  if (!TheStore().started) return {ImagingStatus::NotStarted, 0};
  // The pixel count must match exactly: width 3 and height 2 need 6 pixels. The product is taken
  // in size_t.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    return {ImagingStatus::InvalidParameter, 0};
  }
  // Built as plain ARGB32 to match the picture's pixels; AddImage converts it afterwards.
  QImage image(picture.width, picture.height, QImage::Format_ARGB32);
  if (image.isNull()) return {ImagingStatus::OutOfMemory, 0};
  for (int y = 0; y < picture.height; ++y) {
    // Picture row y starts at index y * width of the flat vector.
    std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width,
                picture.width, reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  }
  return AddImage(std::move(image));
}

ImagingStatus DisposeImage(ImageHandle image) {
  Store& store = TheStore();
  if (store.images.Find(image) == nullptr) return ImagingStatus::InvalidParameter;
  // Deletes the image's painters first, so none is left on pixels about to be freed. Find cannot
  // return null here, because the list holds only live handles.
  std::erase_if(store.graphicsHandles, [&](GraphicsHandle graphics) {
    if (store.graphics.Find(graphics)->target != image) return false;
    store.graphics.Remove(graphics);
    return true;
  });
  store.images.Remove(image);
  return ImagingStatus::Ok;
}

std::size_t CountImages() {
  return TheStore().images.Size();
}

std::optional<SizeF> GetImageDimension(ImageHandle image) {
  const QImage* found = TheStore().images.Find(image);
  if (found == nullptr) return std::nullopt;
  // The same pixel counts that GetImagePixelSize gives, as floats.
  return SizeF{static_cast<float>(found->width()), static_cast<float>(found->height())};
}

std::optional<Size> GetImagePixelSize(ImageHandle image) {
  const QImage* found = TheStore().images.Find(image);
  if (found == nullptr) return std::nullopt;
  return Size{found->width(), found->height()};
}

std::optional<Picture> ReadPicture(ImageHandle image) {
  const QImage* found = TheStore().images.Find(image);
  if (found == nullptr) return std::nullopt;
  // Converting takes the stored premultiplied pixels back to the plain ARGB32 a Picture holds.
  const QImage plain = found->convertToFormat(QImage::Format_ARGB32);
  if (plain.isNull()) return std::nullopt;
  Picture picture{plain.width(), plain.height(), {}};
  picture.pixels.reserve(static_cast<std::size_t>(plain.width()) * plain.height());
  for (int y = 0; y < plain.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(plain.constScanLine(y));
    picture.pixels.insert(picture.pixels.end(), row, row + plain.width());
  }
  return picture;
}

std::vector<std::uint8_t> EncodePng(ImageHandle image) {
  const QImage* found = TheStore().images.Find(image);
  if (found == nullptr) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A failed encoding gives the same empty vector as an unknown handle.
  if (!QImageWriter(&buffer, "png").write(*found)) return {};
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

GraphicsResult GetImageGraphics(ImageHandle target) {
  Store& store = TheStore();
  QImage* image = store.images.Find(target);
  if (image == nullptr) return {ImagingStatus::InvalidParameter, 0};
  auto painter = std::make_unique<QPainter>();
  // A painter that cannot begin on the image is reported as OutOfMemory.
  if (!painter->begin(image)) return {ImagingStatus::OutOfMemory, 0};
  // Makes the scaling in DrawImageRect filtered rather than blocky.
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  const GraphicsHandle graphics = store.graphics.Add({target, std::move(painter)});
  store.graphicsHandles.push_back(graphics);
  return {ImagingStatus::Ok, graphics};
}

ImagingStatus DeleteGraphics(GraphicsHandle graphics) {
  Store& store = TheStore();
  // Removing the record destroys its QPainter; the handle is then dropped from the list as well.
  if (!store.graphics.Remove(graphics)) return ImagingStatus::InvalidParameter;
  std::erase(store.graphicsHandles, graphics);
  return ImagingStatus::Ok;
}

ImagingStatus DrawImageRect(GraphicsHandle graphics, ImageHandle image, float x, float y,
                            float width, float height) {
  // Painter gives null for an unknown handle. The check below tests it first, so the second lookup
  // of the record there always finds one.
  QPainter* painter = Painter(graphics);
  const QImage* source = TheStore().images.Find(image);
  // An image cannot be drawn into itself while a painter holds its pixels.
  if (painter == nullptr || source == nullptr ||
      TheStore().graphics.Find(graphics)->target == image) {
    return ImagingStatus::InvalidParameter;
  }
  // The whole source is scaled into width by height.
  painter->drawImage(QRectF(x, y, width, height), *source);
  return ImagingStatus::Ok;
}

ImagingStatus DrawImagePart(GraphicsHandle graphics, ImageHandle image, float x, float y,
                            const Rect& source) {
  QPainter* painter = Painter(graphics);
  const QImage* from = TheStore().images.Find(image);
  if (painter == nullptr || from == nullptr ||
      TheStore().graphics.Find(graphics)->target == image) {
    return ImagingStatus::InvalidParameter;
  }
  // With a source rectangle and only a point, the part is drawn at its own size: with left 10 and
  // top 5, source pixel (10, 5) lands at (x, y).
  painter->drawImage(QPointF(x, y), *from,
                     QRectF(source.left, source.top, source.Width(), source.Height()));
  return ImagingStatus::Ok;
}

}  // namespace platform
