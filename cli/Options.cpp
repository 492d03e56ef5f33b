/*
 * Turns the command line's words into Options. Only rows of the shared option table marked for the
 * command line are accepted (OptionList); each word is matched by long or short name, its value
 * taken attached or from the next word, and ApplyOption hands it either to one of this front end's
 * own options or to batch::SetNamed for a setting shared with the window. --help and --version end
 * parsing at once. Once every word is read, at least one path is required and batch::Conflict
 * checks the settings together; every refusal comes back as BadUsage with its message.
 */
#include "cli/Options.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "batch/OptionValues.h"

namespace dropshrink::cli {
namespace {

// Why the value was refused; empty when it was taken.
using Apply = std::string (*)(Options&, std::string_view value);

// Empty means accepted, so switches fit the Apply signature.
std::string Set(bool& flag, bool value) {
  flag = value;
  return {};
}

// What an option that is no setting of the window does, by its long name. The others
// batch::SetNamed sets by their long name, a switch with "true", so both front ends read a value
// alike.
struct OwnOption {
  std::string_view longName;
  Request request;
  Apply apply;
};

// Captureless lambdas convert to the Apply function pointer; each returns an empty string when it
// takes the value.
const std::array<OwnOption, 8> kOwnOptions = {{
    {"output", Request::Convert,
     [](Options& o, std::string_view value) -> std::string {
       // Refused because an empty outputFolder means writing beside each source.
       if (value.empty()) return "the output folder's name is empty";
       o.outputFolder = value;
       return {};
     }},
    {"recursive", Request::Convert,
     [](Options& o, std::string_view) { return Set(o.recursive, true); }},
    {"jobs", Request::Convert,
     [](Options& o, std::string_view value) {
       // Takes its bounds from the table's "jobs" row and dereferences it unchecked, so that row
       // must exist.
       const batch::OptionRow& row = *batch::FindOption("jobs");
       return batch::ParseNumber(value, "job count", row.lowest, row.highest, o.jobs);
     }},
    {"suffix", Request::Convert,
     [](Options& o, std::string_view value) -> std::string {
       // The suffix is spliced into the output's file name, where a '/' would act as a folder
       // separator.
       if (value.find('/') != std::string_view::npos) return "the suffix may not hold a '/'";
       o.suffix = value;
       return {};
     }},
    {"dry-run", Request::Convert, [](Options& o, std::string_view) { return Set(o.dryRun, true); }},
    {"quiet", Request::Convert, [](Options& o, std::string_view) { return Set(o.quiet, true); }},
    {"help", Request::Help, [](Options&, std::string_view) { return std::string(); }},
    {"version", Request::Version, [](Options&, std::string_view) { return std::string(); }},
}};

// Null for options that are settings shared with the window.
const OwnOption* FindOwn(std::string_view longName) {
  const auto found = std::ranges::find(kOwnOptions, longName, &OwnOption::longName);
  return found == kOwnOptions.end() ? nullptr : &*found;
}

// Rows without a short name hold '\0'; ParseArguments never looks that up.
const OptionHelp* FindShort(char name) {
  const auto options = OptionList();
  const auto found = std::ranges::find(options, name, &OptionHelp::shortName);
  return found == options.end() ? nullptr : &*found;
}

const OptionHelp* FindLong(std::string_view name) {
  const auto options = OptionList();
  const auto found = std::ranges::find(options, name, &OptionHelp::longName);
  return found == options.end() ? nullptr : &*found;
}

Request RequestOf(const OptionHelp& option) {
  const OwnOption* own = FindOwn(option.longName);
  return own == nullptr ? Request::Convert : own->request;
}

// Shared switches, whose value column is empty, are passed "true", so batch::SetNamed parses them
// as it does for the window.
std::string ApplyOption(const OptionHelp& option, Options& options, std::string_view value) {
  if (const OwnOption* own = FindOwn(option.longName); own != nullptr) {
    return own->apply(options, value);
  }
  return batch::SetNamed(options.settings, option.longName, option.value.empty() ? "true" : value);
}

ParsedArguments Refused(std::string error) {
  return {Request::BadUsage, {}, std::move(error)};
}

}  // namespace

std::span<const OptionHelp> OptionList() {
  // Built once, on the first call; the span stays valid for the program's life.
  static const auto list = [] {
    std::vector<OptionHelp> options;
    std::ranges::copy_if(batch::OptionTable(), std::back_inserter(options),
                         &batch::OptionRow::commandLine);
    return options;
  }();
  return list;
}

ParsedArguments ParseArguments(std::span<const std::string> arguments) {
  ParsedArguments parsed;
  bool onlyPaths = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Only the first "--" ends the options; any later one is a path.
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
    // A long option splits at its first '=': "--jobs=4" gives name "jobs" and value "4"; "--jobs
    // 4" takes the next word, and ++i keeps it from being read as a path.
    if (argument[1] == '-') {
      const std::string_view word = std::string_view(argument).substr(2);
      const std::size_t equals = word.find('=');
      const std::string_view name = word.substr(0, equals);
      const OptionHelp* option = FindLong(name);
      if (option == nullptr) return Refused("unrecognized option '--" + std::string(name) + "'");
      std::string_view value;
      if (option->value.empty()) {
        // A switch refuses even an empty value, as in "--recursive=".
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
      // Answered before later words are read: "--help --bogus" prints the help, while "--bogus
      // --help" is refused at "--bogus".
      if (const Request request = RequestOf(*option); request != Request::Convert) {
        return {request, {}, {}};
      }
      if (std::string error = ApplyOption(*option, parsed.options, value); !error.empty()) {
        return Refused(std::move(error));
      }
      continue;
    }
    // Each letter of a group is an option in turn; one that takes a value consumes the rest of the
    // word or the next word and ends the group: "-rq80" sets -r, then -q with "80".
    for (std::size_t at = 1; at < argument.size(); ++at) {
      const char name = argument[at];
      // A '\0' in the word would otherwise match every row with no short name.
      const OptionHelp* option = name == '\0' ? nullptr : FindShort(name);
      if (option == nullptr) return Refused("invalid option -- '" + std::string(1, name) + "'");
      std::string_view value;
      if (!option->value.empty()) {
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
  // Checked only after all words, so paths may come before or after options.
  if (parsed.options.paths.empty()) return Refused("no PATH to convert");
  // Run once every option is set, so the order of the options cannot hide a conflict.
  if (std::string conflict = batch::Conflict(parsed.options.settings); !conflict.empty()) {
    return Refused(std::move(conflict));
  }
  return parsed;
}

}  // namespace dropshrink::cli
