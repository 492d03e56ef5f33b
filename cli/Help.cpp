/*
 * Builds the text --help prints, laid out like a manual page: NAME, SYNOPSIS, DESCRIPTION,
 * OPTIONS, OUTPUT and EXIT STATUS, each paragraph wrapped by platform::WrapWords under an indent.
 * Parts that depend on the program are spliced in when HelpText runs, so the text follows them:
 * the picture endings from batch::SuffixList, the default suffix, the window's default quality,
 * and the options from OptionList, the same rows ParseArguments accepts. Each option's description
 * comes from batch::OptionText.
 */
#include "cli/Help.h"

#include <string>
#include <string_view>

#include "batch/OptionTable.h"
#include "batch/OutputName.h"
#include "batch/PictureFormats.h"
#include "cli/Options.h"
#include "engine/JpegSettings.h"
#include "platform/files/WordWrap.h"

namespace dropshrink::cli {
namespace {

// The width handed to WrapWords for every paragraph.
constexpr std::size_t kWidth = 79;
// Paragraphs and option names start at seven spaces; an option's description sits deeper, at
// fourteen, under its names line.
constexpr std::string_view kIndent = "       ";
constexpr std::string_view kOptionIndent = "              ";

std::string Wrapped(std::string_view text, std::string_view indent) {
  return platform::WrapWords(text, indent, kWidth);
}

// Returned as a std::string rather than a constant because it splices in batch::SuffixList, so the
// endings listed always match the list the batch checks.
std::string Walking() {
  return "Each PATH is a picture or a folder. A folder is converted as if it had been dropped on "
         "the window: the files directly in it (with -r, in its subfolders too) whose names end "
         "in " +
         batch::SuffixList(", ", " or ") +
         ", in any letter case; its other files are ignored. The folder is listed before "
         "anything is written, so outputs written into it are not converted again. A file named "
         "on the command line with none of these endings is reported as skipped.";
}

constexpr std::string_view kPurpose =
    "Converts pictures to JPEG files (or WebP, AVIF or JPEG XL ones with --format) with the "
    "settings of the DropShrink window.";

// The default suffix and kApplicationSettings.quality are read here, so the example names and the
// quality stated follow those constants.
std::string Naming() {
  return "Each output is named after its source without its last suffix: a.b.png gives a.b" +
         std::string(batch::kDefaultSuffix) + ".jpg, or a.b" + std::string(batch::kDefaultSuffix) +
         ".webp with --format webp. It is written in colour at quality " +
         std::to_string(kApplicationSettings.quality) +
         " with optimised Huffman tables and no smoothing, beside its source unless -o is given. "
         "An existing file of that name is replaced only once the new one is complete. Sources "
         "that would write the same output, however its name is spelt, are converted in the "
         "order given, so the output of the last one converted is kept; a warning after the run "
         "says which. A source named again for the same output is converted once. No output "
         "ever replaces a source of the run, named or found in a folder, however its name is "
         "spelt or reached (links included): such a file fails.";
}

// Three paragraphs; Section puts a blank line between them.
constexpr std::string_view kOutput[] = {
    "One line per file: source, output, result, the reason of a failure or skip in parentheses, "
    "and the sizes in bytes before and after. Results are Succeeded, Skipped, SourceMissing, "
    "SourceUnreadable, WriteFailed, TempFolderFailed (the temporary folder could not hold the "
    "picture: free space there or set TMPDIR to another folder) and InvalidArgument. Lines of "
    "converted and skipped files go to standard output, lines of failed files, warnings and "
    "errors to standard error. A summary ends the run: files converted, failed and skipped, and "
    "the bytes of the converted files before and after. It counts what is on disk: a file whose "
    "output a later source replaced is counted as replaced, and its bytes are left out.",
    "When standard error is a terminal, a progress bar there shows the files and bytes done (in "
    "KB and MB of 1024 bytes, as --max-bytes takes them), the time elapsed and the time left, "
    "redrawn at most ten times a second.",
    "A name holding a newline or another control character, or bytes that are not UTF-8, is "
    "printed quoted as a POSIX shell reads it back: 'a'$'\\n''b'.",
};

// Items of a list, printed without blank lines between them; each starts with its status padded to
// the same width so the texts begin in one column.
constexpr std::string_view kExitStatus[] = {
    "0      every file was converted or skipped.",
    "1      a file failed, a folder could not be read, or the report could not be written.",
    "2      the command line was wrong.",
    "128+N  ended by signal N (SIGINT, SIGTERM or SIGHUP); half-written outputs are removed and "
    "older outputs stay as they were. A reader of the report that went away (| head) ends the run "
    "with 141 once the pictures under way are finished.",
};

// Paragraphs apart by a blank line, or the items of a list one after the other.
std::string Section(std::string_view heading, std::span<const std::string_view> paragraphs,
                    bool list = false) {
  // The heading starts at column 0; the final "\n" leaves a blank line before the next heading.
  std::string out = std::string(heading) + "\n";
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0 && !list) out += "\n";
    out += Wrapped(paragraphs[i], kIndent);
  }
  return out + "\n";
}

// One names line per option, then its description wrapped deeper, followed by the "--" entry and a
// paragraph on how options are written.
std::string OptionsSection() {
  std::string out = "OPTIONS\n";
  for (const OptionHelp& option : OptionList()) {
    std::string names(kIndent);
    // Options without a short name get four spaces, the width of "-r, ", so every "--" lines up:
    // "-r, --recursive" above "    --jobs=...".
    names += option.shortName != '\0' ? std::string{'-', option.shortName, ',', ' '} : "    ";
    names += "--";
    names += option.longName;
    if (!option.value.empty()) {
      names += '=';
      names += option.value;
    }
    out += names + "\n" + Wrapped(batch::OptionText(option), kOptionIndent);
  }
  return out + std::string(kIndent) + "--\n" +
         Wrapped("End the options: every later word is a PATH.", kOptionIndent) + "\n" +
         Wrapped(
             "Short options may be grouped (-rn) and take their value attached or as the "
             "next word (-q80, -q 80); long options take theirs after = or as the next word. "
             "Options may follow the paths; a later option overrides an earlier one.",
             kIndent) +
         "\n";
}

}  // namespace

// `walking` and `naming` are named locals because `description` holds string_views into them;
// views of temporaries would dangle before Section reads them.
std::string HelpText() {
  const std::string walking = Walking();
  const std::string naming = Naming();
  const std::string_view description[] = {kPurpose, walking, naming};
  return "NAME\n" +
         Wrapped(
             "dropshrink-cli - shrink photographs by re-encoding them as JPEG, WebP, AVIF or "
             "JPEG XL",
             kIndent) +
         "\nSYNOPSIS\n" + Wrapped("dropshrink-cli [OPTION]... PATH...", kIndent) + "\n" +
         Section("DESCRIPTION", description) + OptionsSection() + Section("OUTPUT", kOutput) +
         Section("EXIT STATUS", kExitStatus, true);
}

}  // namespace dropshrink::cli
