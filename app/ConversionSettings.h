#pragma once

#include <string>
#include <vector>

#include "batch/Settings.h"

// The window's conversion settings, kept in the settings file's [conversion] group under the
// command line's long option names, with the values those options take.
namespace app {

struct ConversionSettingsRead {
  dropshrink::batch::Settings settings{};
  // What could not be used, each with what is used instead, in words for the user.
  std::vector<std::string> problems{};
};

// What the file holds. A value that cannot be used (a hand-edited file) leaves its setting at the
// default; a file that cannot be read leaves them all there.
ConversionSettingsRead ReadConversionSettings();

// Writes to the file the settings that differ between `before` and `after`, one key at a time,
// into what the file holds then: what another window or a hand edit put there stays. Returns what
// could not be kept, in words for the user; empty when all was.
std::string WriteConversionChange(const dropshrink::batch::Settings& before,
                                  const dropshrink::batch::Settings& after);

// ReadConversionSettings for the window being started: its problems are told once its event loop
// runs, when the window is up and the user sees whose message it is.
dropshrink::batch::Settings ReadWindowSettings();

// On standard error, and in the window where the user looks.
void TellAboutSettings(const std::string& text);

}  // namespace app
