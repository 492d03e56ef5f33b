#include "skin/ImageOwnership.h"

#include "skin/SkinProperties.h"

namespace skin {
namespace {

bool NamedWithin(platform::WindowHandle window, platform::ImageHandle image) {
  if (platform::GetProperty(window, kPropertyBackImage) == image) return true;
  for (auto child = platform::GetFirstChild(window); child != 0;
       child = platform::GetNextSibling(child)) {
    if (NamedWithin(child, image)) return true;
  }
  return false;
}

// The same picture may be stored on several windows, and the composition reads each of them.
void DisposeUnlessNamed(platform::ImageHandle image) {
  if (image == 0) return;
  for (const platform::WindowHandle window : platform::TopLevelWindows()) {
    if (NamedWithin(window, image)) return;
  }
  platform::DisposeImage(image);
}

void ReleaseBackImage(platform::WindowHandle window) {
  DisposeUnlessNamed(platform::RemoveProperty(window, kPropertyBackImage));
}

}  // namespace

bool SetBackImage(platform::WindowHandle window, platform::ImageHandle image) {
  // A destroyed window's picture goes with it.
  [[maybe_unused]] static const bool hooked = (platform::AddDestroyHook(ReleaseBackImage), true);
  const platform::ImageHandle replaced = platform::GetProperty(window, kPropertyBackImage);
  if (!platform::SetProperty(window, kPropertyBackImage, image)) return false;
  if (replaced != image) DisposeUnlessNamed(replaced);
  return true;
}

}  // namespace skin
