#pragma once

#include "batch/Settings.h"

// The window's conversion settings, kept in the settings file's [conversion] group under the
// command line's long option names, with the values those options take.
namespace app {

// What the file holds. A value that cannot be read (a hand-edited file) is told on standard
// error, and the setting keeps its default.
dropshrink::batch::Settings ReadConversionSettings();
// Keeps only what differs from the defaults. False when it could not be kept.
bool WriteConversionSettings(const dropshrink::batch::Settings& settings);

}  // namespace app
