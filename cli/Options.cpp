#include "cli/Options.h"

#include <algorithm>
#include <array>

#include "batch/OptionValues.h"

namespace dropshrink::cli {
namespace {

constexpr int kMostJobs = 256;

// Why the value was refused; empty when it was taken.
using Apply = std::string (*)(Options&, std::string_view value);

struct OptionRow {
  OptionHelp help;
  Request request;
  // Null for an option that is also a setting of the window: batch::SetNamed sets it by its long
  // name, a switch with "true", so both front ends read a value alike.
  Apply apply;
};

std::string Set(bool& flag, bool value) {
  flag = value;
  return {};
}

const std::array<OptionRow, 20> kOptions = {{
    {{'o', "output", "DIR",
      "Write the outputs into DIR, which must exist. Without it each output goes beside its "
      "source."},
     Request::Convert,
     [](Options& o, std::string_view value) -> std::string {
       if (value.empty()) return "the output folder's name is empty";
       o.outputFolder = value;
       return {};
     }},
    {{'q', "quality", "N", "JPEG quality, 1 to 100. Default 75."}, Request::Convert, nullptr},
    {{'\0', "grey", "", "Write one-component greyscale JPEG files instead of colour."},
     Request::Convert,
     nullptr},
    {{'\0', "smoothing", "N", "Input smoothing of the JPEG encoder, 0 (none, the default) to 100."},
     Request::Convert,
     nullptr},
    {{'\0', "no-optimize", "",
      "Use the standard Huffman tables instead of computing optimal ones: faster, larger files."},
     Request::Convert,
     nullptr},
    {{'\0', "progressive", "",
      "Write progressive JPEG files. Their Huffman tables are always optimised, so --no-optimize "
      "makes no difference to them."},
     Request::Convert,
     nullptr},
    {{'\0', "smaller", "",
      "Write smaller files that look the same at the same quality: each block's values are "
      "chosen for error against bits, the quantisation tables are shaped for the eye and the "
      "progressive scans are chosen for size, in about three times the time. The files are "
      "standard JPEG, always optimised; --progressive and --no-optimize do not change them, and "
      "--smoothing cannot go with it."},
     Request::Convert,
     nullptr},
    {{'\0', "max-bytes", "N",
      "Write each output at the highest quality from -q down to 10 whose file takes at most N "
      "bytes; N may end in K (1024 bytes) or M (1048576 bytes). -q must then be 10 or more. A "
      "picture larger than N bytes even at quality 10 fails, and nothing is written for it."},
     Request::Convert,
     nullptr},
    {{'\0', "fit", "WxH",
      "Shrink each picture, turned upright, to fit inside W by H pixels, keeping its shape; N "
      "alone is N by N. A picture already inside is written at its own size. W, H and N are 1 to "
      "65500."},
     Request::Convert,
     nullptr},
    {{'r', "recursive", "",
      "Walk the subfolders of every folder PATH too. With -o, each subfolder's outputs go into "
      "the same subfolder under DIR, made as needed. Links to folders inside a walked folder are "
      "not followed, so a link cannot make the walk loop; a folder named on the command line is "
      "walked even when it is a link. DIR is left out of the walk when it lies in a walked "
      "folder, so a second run does not convert the outputs of the first."},
     Request::Convert,
     [](Options& o, std::string_view) { return Set(o.recursive, true); }},
    {{'j', "jobs", "N", "Convert N files at once, 1 to 256. Default: one per processor."},
     Request::Convert,
     [](Options& o, std::string_view value) {
       return batch::ParseNumber(value, "job count", 1, kMostJobs, o.jobs);
     }},
    {{'\0', "suffix", "TEXT",
      "Name each output <base>TEXT.jpg. Default _压缩. TEXT may be empty but may not hold a /; "
      "an empty TEXT replaces no existing file."},
     Request::Convert,
     [](Options& o, std::string_view value) -> std::string {
       if (value.find('/') != std::string_view::npos) return "the suffix may not hold a '/'";
       o.suffix = value;
       return {};
     }},
    {{'n', "dry-run", "", "List what would be written, and write nothing: no file and no folder."},
     Request::Convert,
     [](Options& o, std::string_view) { return Set(o.dryRun, true); }},
    {{'\0', "skip-larger", "",
      "Keep no output larger than its source: such a file is reported as skipped, and an older "
      "output of that name stays as it was."},
     Request::Convert,
     nullptr},
    {{'\0', "keep-dates", "",
      "Give each written output its source's access and modification times, as cp -p does. A "
      "file whose output was written but could not be dated fails."},
     Request::Convert,
     nullptr},
    {{'\0', "keep-metadata", "",
      "Carry the source's EXIF and XMP (date taken, camera, GPS and the like) into the output, "
      "with the orientation set to 1, the sizes set to the output's and no thumbnail. A source "
      "whose metadata cannot be read is still converted, with a warning."},
     Request::Convert,
     nullptr},
    {{'\0', "keep-existing", "",
      "Leave a file already at an output's name as it is, and report its picture as skipped "
      "with \"destination exists\"."},
     Request::Convert,
     nullptr},
    {{'\0', "quiet", "",
      "Print no line for a converted or skipped file, no summary and no progress bar; failures "
      "and warnings are still printed."},
     Request::Convert,
     [](Options& o, std::string_view) { return Set(o.quiet, true); }},
    {{'\0', "help", "", "Print this help and exit."},
     Request::Help,
     [](Options&, std::string_view) { return std::string(); }},
    {{'\0', "version", "", "Print the version and exit."},
     Request::Version,
     [](Options&, std::string_view) { return std::string(); }},
}};

const OptionRow* FindShort(char name) {
  const auto found = std::ranges::find_if(
      kOptions, [name](const OptionRow& o) { return o.help.shortName == name; });
  return found == kOptions.end() ? nullptr : &*found;
}

const OptionRow* FindLong(std::string_view name) {
  const auto found = std::ranges::find_if(
      kOptions, [name](const OptionRow& o) { return o.help.longName == name; });
  return found == kOptions.end() ? nullptr : &*found;
}

std::string ApplyOption(const OptionRow& option, Options& options, std::string_view value) {
  if (option.apply != nullptr) return option.apply(options, value);
  return batch::SetNamed(options.settings, option.help.longName,
                         option.help.value.empty() ? "true" : value);
}

ParsedArguments Refused(std::string error) {
  return {Request::BadUsage, {}, std::move(error)};
}

}  // namespace

std::span<const OptionHelp> OptionList() {
  static const auto list = [] {
    std::vector<OptionHelp> helps;
    for (const OptionRow& o : kOptions) helps.push_back(o.help);
    return helps;
  }();
  return list;
}

ParsedArguments ParseArguments(std::span<const std::string> arguments) {
  ParsedArguments parsed;
  bool onlyPaths = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!onlyPaths && argument == "--") {
      onlyPaths = true;
      continue;
    }
    // "-" alone is a name like any other.
    if (onlyPaths || argument.size() < 2 || argument[0] != '-') {
      parsed.options.paths.push_back(argument);
      continue;
    }
    const bool hasNext = i + 1 < arguments.size();
    if (argument[1] == '-') {
      const std::string_view word = std::string_view(argument).substr(2);
      const std::size_t equals = word.find('=');
      const std::string_view name = word.substr(0, equals);
      const OptionRow* option = FindLong(name);
      if (option == nullptr) return Refused("unrecognized option '--" + std::string(name) + "'");
      std::string_view value;
      if (option->help.value.empty()) {
        if (equals != std::string_view::npos) {
          return Refused("option '--" + std::string(name) + "' takes no value");
        }
      } else if (equals != std::string_view::npos) {
        value = word.substr(equals + 1);
      } else if (hasNext) {
        value = arguments[++i];
      } else {
        return Refused("option '--" + std::string(name) + "' needs a value");
      }
      if (option->request != Request::Convert) return {option->request, {}, {}};
      if (std::string error = ApplyOption(*option, parsed.options, value); !error.empty()) {
        return Refused(std::move(error));
      }
      continue;
    }
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const char name = argument[at];
      const OptionRow* option = name == '\0' ? nullptr : FindShort(name);
      if (option == nullptr) return Refused("invalid option -- '" + std::string(1, name) + "'");
      std::string_view value;
      if (!option->help.value.empty()) {
        if (at + 1 < argument.size()) {
          value = std::string_view(argument).substr(at + 1);
        } else if (hasNext) {
          value = arguments[++i];
        } else {
          return Refused("option -" + std::string(1, name) + " needs a value");
        }
        at = argument.size();
      }
      if (std::string error = ApplyOption(*option, parsed.options, value); !error.empty()) {
        return Refused(std::move(error));
      }
    }
  }
  if (parsed.options.paths.empty()) return Refused("no PATH to convert");
  if (std::string conflict = batch::Conflict(parsed.options.settings); !conflict.empty()) {
    return Refused(std::move(conflict));
  }
  return parsed;
}

}  // namespace dropshrink::cli
