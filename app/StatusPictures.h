#pragma once

#include <cstddef>

#include "platform/window/Imaging.h"

namespace app {

platform::ImageHandle ProgressPicture(std::size_t done, std::size_t total);
platform::ImageHandle NotConvertedPicture(std::size_t count);
platform::ImageHandle NothingToConvertPicture();

}  // namespace app
