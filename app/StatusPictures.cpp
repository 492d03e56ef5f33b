#include "app/StatusPictures.h"
#include "resources/Pictures.h"
#include "skin/ImageLoading.h"
namespace app {
platform::ImageHandle ProgressPicture(std::size_t, std::size_t) {
  return skin::LoadImageFromBytes(resources::LoadingPicture());
}
platform::ImageHandle NotConvertedPicture(std::size_t) {
  return skin::LoadImageFromBytes(resources::DragHintPicture());
}
platform::ImageHandle NothingToConvertPicture() {
  return skin::LoadImageFromBytes(resources::DragHintPicture());
}
}  // namespace app
