#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ConversionOptions.h"

namespace dropshrink::batch {

// How pictures are converted and their outputs written, as either front end was told. The
// defaults are the window's as it always was.
struct Settings {
  ConversionOptions conversion;
  // No output larger than its source is kept.
  bool skipLarger = false;
  // Each output takes its source's access and modification times.
  bool keepDates = false;
  // A file already at an output's name is left as it is and the picture skipped.
  bool keepExisting = false;
  // The window writes each output beside its source instead of asking for a folder, as the
  // command line does without -o.
  bool besideSource = false;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// The names the settings go by: the long names of the option table's settings, in its order.
std::span<const std::string_view> SettingNames();

// Whether the named setting is a switch, which takes "true" or "false"; the others take what
// their option takes.
bool IsSwitch(std::string_view name);

// Sets the named setting from its value; returns why it was refused, leaving the settings alone,
// or nothing when it was taken.
std::string SetNamed(Settings& settings, std::string_view name, std::string_view value);

// Every setting that differs from the default, by name, with its value as SetNamed reads it back,
// in the order of SettingNames.
std::vector<std::pair<std::string, std::string>> NamedValues(const Settings& settings);

// Why the settings cannot go together; empty when they can.
std::string Conflict(const Settings& settings);

}  // namespace dropshrink::batch
