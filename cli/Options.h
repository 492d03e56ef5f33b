#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/OptionTable.h"
#include "batch/OutputName.h"
#include "batch/Settings.h"

namespace dropshrink::cli {

struct Options {
  // Empty: each output beside its source.
  std::string outputFolder;
  // What the options shared with the window's settings set.
  batch::Settings settings;
  bool recursive = false;
  // 0: one per processor.
  int jobs = 0;
  // Put between a source's base name and ".jpg"; the window's by default.
  std::string suffix{batch::kDefaultSuffix};
  bool dryRun = false;
  bool quiet = false;
  std::vector<std::string> paths;
};

enum class Request { Convert, Help, Version, BadUsage };

struct ParsedArguments {
  Request request = Request::Convert;
  Options options;
  // Why the arguments were refused, for BadUsage.
  std::string error;
};

// GNU style: options and paths in any order, "--" ends the options, short options may be grouped
// (-rn) and take their value attached or as the next word (-q80, -q 80), long ones after "=" or as
// the next word. A later option overrides an earlier one. --help and --version answer at once.
ParsedArguments ParseArguments(std::span<const std::string> arguments);

// An option as the help lists it: its row of the option table.
using OptionHelp = batch::OptionRow;

// Every option, in the order the help lists them.
std::span<const OptionHelp> OptionList();

}  // namespace dropshrink::cli
