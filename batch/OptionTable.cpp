#include "batch/OptionTable.h"

#include <algorithm>
#include <array>
#include <utility>

#include "batch/OutputName.h"
#include "engine/ConversionOptions.h"
#include "engine/FitSize.h"
#include "engine/OutputFormat.h"
#include "engine/readers/DevelopBudget.h"

namespace dropshrink::batch {
namespace {

constexpr JpegSettings kDefaults = kApplicationSettings;
// The help says "0 (none, the default)".
static_assert(kDefaults.smoothing == 0);

constexpr std::string_view kQualityPresets[] = {"95", "90", "85", "75", "60", "40"};
constexpr std::string_view kFitPresets[] = {"3840", "2560", "1920", "1280", "800"};
constexpr std::string_view kBytePresets[] = {"200K", "500K", "1M", "2M"};

constexpr std::array kRows = std::to_array<OptionRow>({
    {.longName = "output",
     .shortName = 'o',
     .value = "DIR",
     .text = "Write the outputs into DIR, which must exist. Without it each output goes beside its "
             "source."},
    {.longName = "format",
     .value = "FORMAT",
     .text = "Write each output as {formats}. Default {default}. --progressive is JPEG's alone, "
             "and refused beside another format.",
     .standardText = "jpeg",
     .setting = true,
     .inMenu = true},
    {.longName = "quality",
     .shortName = 'q',
     .value = "N",
     .text = "Quality, {lowest} to {highest}. Default {default}. A quality gives the same look in "
             "every format: the output is as far from its source, by Butteraugli distance, as "
             "the JPEG at that quality is from it (the table behind this is calibrated on "
             "photographs).",
     .lowest = kLowestQuality,
     .highest = kHighestQuality,
     .standard = kDefaults.quality,
     .setting = true,
     .inMenu = true,
     .presets = kQualityPresets},
    {.longName = "grey",
     .text = "Write one-component greyscale JPEG files instead of colour.",
     .setting = true,
     .inMenu = true},
    {.longName = "smoothing",
     .value = "N",
     .text = "Input smoothing of the JPEG encoder, {lowest} (none, the default) to {highest}.",
     .lowest = 0,
     .highest = kMostSmoothing,
     .standard = kDefaults.smoothing,
     .setting = true},
    {.longName = "no-optimize",
     .text = "Use the standard Huffman tables instead of computing optimal ones: faster, larger "
             "files.",
     .setting = true},
    {.longName = "progressive",
     .text = "Write progressive JPEG files. Their Huffman tables are always optimised, so "
             "--no-optimize makes no difference to them.",
     .setting = true,
     .inMenu = true},
    {.longName = "smaller",
     .text = "Write smaller files that look the same at the same quality: each block's values are "
             "chosen for error against bits, the quantisation tables are shaped for the eye and "
             "the progressive scans are chosen for size, in about three times the time. The files "
             "are standard JPEG, always optimised; --progressive and --no-optimize do not change "
             "them, and --smoothing cannot go with it.",
     .setting = true,
     .inMenu = true},
    {.longName = "max-bytes",
     .value = "N",
     .text = "Write each output at the highest quality from -q down to {lowest budget quality} "
             "whose file takes at most N bytes; N may end in K (1024 bytes) or M (1048576 "
             "bytes). -q must then be {lowest budget quality} or more. A picture larger than N "
             "bytes even at quality {lowest budget quality} fails, and nothing is written for it.",
     .setting = true,
     .inMenu = true,
     .presets = kBytePresets},
    {.longName = "fit",
     .value = "WxH",
     .text = "Shrink each picture, turned upright, to fit inside W by H pixels, keeping its shape; "
             "N alone is N by N. A picture already inside is written at its own size. W, H and N "
             "are {lowest} to {highest}.",
     .lowest = 1,
     .highest = kMaxFitSide,
     .setting = true,
     .inMenu = true,
     .presets = kFitPresets},
    {.longName = "recursive",
     .shortName = 'r',
     .text = "Walk the subfolders of every folder PATH too. With -o, each subfolder's outputs go "
             "into the same subfolder under DIR, made as needed. Links to folders inside a walked "
             "folder are not followed, so a link cannot make the walk loop; a folder named on the "
             "command line is walked even when it is a link. DIR is left out of the walk when it "
             "lies in a walked folder, so a second run does not convert the outputs of the "
             "first."},
    {.longName = "jobs",
     .shortName = 'j',
     .value = "N",
     .text = "Convert N files at once, {lowest} to {highest}. Default: one per processor. Each "
             "conversion, as it starts, is given the processors the conversions running beside "
             "it leave free, at least one, so the last picture of a batch gets the processors "
             "the finished ones left. Work that holds a whole picture on the heap (developing a "
             "RAW file, encoding AVIF or JPEG XL) shares half the machine's memory (at least "
             "{least heap budget}, at most {most heap budget}) per process and waits "
             "until there is room for it.",
     .lowest = 1,
     .highest = kMostJobs},
    {.longName = "suffix",
     .value = "TEXT",
     .text = "Name each output <base>TEXT.jpg, or with the suffix of another --format. Default "
             "{default}. TEXT may be empty but may not "
             "hold a /; an empty TEXT replaces no existing file.",
     .standardText = kDefaultSuffix},
    {.longName = "dry-run",
     .shortName = 'n',
     .text = "List what would be written, and write nothing: no file and no folder."},
    {.longName = "skip-larger",
     .text = "Keep no output larger than its source: such a file is reported as skipped, and an "
             "older output of that name stays as it was.",
     .setting = true,
     .inMenu = true},
    {.longName = "keep-dates",
     .text = "Give each written output its source's access and modification times, as cp -p "
             "does. A file whose output was written but could not be dated fails.",
     .setting = true,
     .inMenu = true},
    {.longName = "keep-metadata",
     .text = "Carry the source's EXIF and XMP (date taken, camera, GPS and the like) into the "
             "output, with the orientation set to 1, the sizes set to the output's and no "
             "thumbnail. A source whose metadata cannot be read is still converted, with a "
             "warning.",
     .setting = true,
     .inMenu = true},
    {.longName = "keep-existing",
     .text = "Leave a file already at an output's name as it is, and report its picture as "
             "skipped with \"destination exists\".",
     .setting = true,
     .inMenu = true},
    {.longName = "quiet",
     .text = "Print no line for a converted or skipped file, no summary and no progress bar; "
             "failures and warnings are still printed."},
    {.longName = "help", .text = "Print this help and exit."},
    {.longName = "version", .text = "Print the version and exit."},
    // The command line writes beside the source whenever -o is not given.
    {.longName = "beside-source", .commandLine = false, .setting = true, .inMenu = true},
});

void Replace(std::string& text, std::string_view mark, std::string_view by) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), by);
    at += by.size();
  }
}

}  // namespace

std::span<const OptionRow> OptionTable() {
  return kRows;
}

const OptionRow* FindOption(std::string_view longName) {
  const auto found = std::ranges::find(kRows, longName, &OptionRow::longName);
  return found == kRows.end() ? nullptr : &*found;
}

std::string OptionText(const OptionRow& row) {
  std::string text(row.text);
  Replace(text, "{lowest}", std::to_string(row.lowest));
  Replace(text, "{highest}", std::to_string(row.highest));
  Replace(text, "{default}",
          row.standardText.empty() ? std::to_string(row.standard) : std::string(row.standardText));
  Replace(text, "{lowest budget quality}", std::to_string(kLowestBudgetQuality));
  Replace(text, "{least heap budget}", std::to_string(kLeastDevelopBudgetBytes >> 30) + " GiB");
  Replace(text, "{most heap budget}", std::to_string(kMostDevelopBudgetBytes >> 30) + " GiB");
  std::string formats;
  const auto names = OutputFormatNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) formats += i + 1 == names.size() ? " or " : ", ";
    formats += std::string(names[i].key) + " (" + std::string(names[i].title) + ", " +
               std::string(names[i].suffix) + ")";
  }
  Replace(text, "{formats}", formats);
  return text;
}

}  // namespace dropshrink::batch
