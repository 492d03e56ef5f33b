#pragma once

#include <cstdint>
#include <span>

#include "platform/window/Imaging.h"

// What MainWindow's status picture shows.
namespace app {

// The status picture gets the PNG file's picture and MainWindow is on screen with it at once.
void ShowStatus(std::span<const std::uint8_t> picture);
// The same for a picture made at run time; the status picture takes it over.
void ShowStatusImage(platform::ImageHandle image);

// The outcome of a drop that did not convert everything, clickable for the list, until
// TakeOutcomeAway.
void ShowOutcome(platform::ImageHandle picture);
// Back to the drag hint, with what the drop saved, when an outcome is on show.
void TakeOutcomeAway();

}  // namespace app
