// The option table as a user types it: grouping, attached values, "--", overrides and refusals;
// and the help page and the manual page, which must name every option the parser takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/Settings.h"
#include "cli/Help.h"
#include "cli/Options.h"

namespace dropshrink::cli {
namespace {

// Passes the brace list straight to ParseArguments with no program name in front, so the first
// string is already a user argument; GnuForms shows "-rnq80" being read as options.
ParsedArguments Parse(const std::vector<std::string>& arguments) {
  return ParseArguments(arguments);
}

// A single path alone yields Convert, with every setting left at its default: the JPEG settings
// equal kApplicationSettings, jobs 0, maxBytes 0 for no budget, an empty output folder and every
// switch off.
TEST(OptionsTest, DefaultsAreTheWindowsSettings) {
  const ParsedArguments parsed = Parse({"photo.jpg"});
  ASSERT_EQ(parsed.request, Request::Convert);
  EXPECT_EQ(parsed.options.settings.conversion.jpeg, kApplicationSettings);
  EXPECT_EQ(parsed.options.suffix, "_压缩");
  EXPECT_EQ(parsed.options.outputFolder, "");
  EXPECT_EQ(parsed.options.jobs, 0);
  EXPECT_EQ(parsed.options.settings.conversion.maxBytes, 0u);
  EXPECT_FALSE(parsed.options.recursive || parsed.options.dryRun ||
               parsed.options.settings.skipLarger || parsed.options.quiet ||
               parsed.options.settings.keepDates);
}

TEST(OptionsTest, GnuForms) {
  // In "-rnq80", -r and -n are switches and -q takes the rest of the group, "80", as its value;
  // --grey after the path "x" is still an option, so options and paths may be mixed.
  const ParsedArguments grouped = Parse({"-rnq80", "-o", "out", "x", "--grey"});
  ASSERT_EQ(grouped.request, Request::Convert) << grouped.error;
  EXPECT_TRUE(grouped.options.recursive);
  EXPECT_TRUE(grouped.options.dryRun);
  EXPECT_TRUE(grouped.options.settings.conversion.jpeg.grey);
  EXPECT_EQ(grouped.options.settings.conversion.jpeg.quality, 80);
  EXPECT_EQ(grouped.options.outputFolder, "out");
  EXPECT_EQ(grouped.options.paths, std::vector<std::string>{"x"});

  // "--suffix=" sets an empty suffix, "-oout" attaches the folder, and after "--" every word is a
  // path, so the later --grey leaves grey false and "-" is kept as a path.
  const ParsedArguments longForms =
      Parse({"--quality=90", "--jobs", "3", "--suffix=", "--smoothing", "5", "--no-optimize",
             "-oout", "--", "-x", "--grey", "-"});
  ASSERT_EQ(longForms.request, Request::Convert) << longForms.error;
  EXPECT_EQ(longForms.options.settings.conversion.jpeg,
            (JpegSettings{.grey = false, .quality = 90, .optimizeCoding = false, .smoothing = 5}));
  EXPECT_EQ(longForms.options.jobs, 3);
  EXPECT_EQ(longForms.options.suffix, "");
  EXPECT_EQ(longForms.options.outputFolder, "out");
  EXPECT_EQ(longForms.options.paths, (std::vector<std::string>{"-x", "--grey", "-"}));

  // When --format is given twice the later value wins, here jxl; with no --format the output
  // format is Jpeg.
  const ParsedArguments formats = Parse({"--format", "avif", "a", "--format=jxl"});
  ASSERT_EQ(formats.request, Request::Convert) << formats.error;
  EXPECT_EQ(formats.options.settings.conversion.format, OutputFormat::Jxl);
  EXPECT_EQ(Parse({"a"}).options.settings.conversion.format, OutputFormat::Jpeg);

  // A repeated -q replaces the earlier value (70 then 60), and paths on either side of options
  // gather in order into a single list.
  const ParsedArguments later = Parse({"-q", "70", "a", "-q", "60", "--output", "o", "b"});
  EXPECT_EQ(later.options.settings.conversion.jpeg.quality, 60);
  EXPECT_EQ(later.options.paths, (std::vector<std::string>{"a", "b"}));
}

TEST(OptionsTest, FitTakesABoxOrOneSide) {
  // A lone number N gives an N x N box; 65500 is the largest side accepted (65501 is refused
  // below), and a later --fit replaces an earlier one.
  const std::vector<std::pair<std::vector<std::string>, std::pair<int, int>>> boxes = {
      {{"x", "--fit", "1920"}, {1920, 1920}},
      {{"x", "--fit=1x65500"}, {1, 65500}},
      {{"x", "--fit", "640x480", "--fit", "300"}, {300, 300}},
  };
  for (const auto& [arguments, box] : boxes) {
    const ParsedArguments parsed = Parse(arguments);
    ASSERT_EQ(parsed.request, Request::Convert) << parsed.error;
    EXPECT_EQ(std::pair(parsed.options.settings.conversion.fitWidth,
                        parsed.options.settings.conversion.fitHeight),
              box);
  }
}

TEST(OptionsTest, HelpAndVersionAnswerAtOnce) {
  // Once --help is reached, parsing stops, so the unknown -z after it never gets a complaint.
  EXPECT_EQ(Parse({"x", "--help", "-z"}).request, Request::Help);
  EXPECT_EQ(Parse({"--version"}).request, Request::Version);
  // An error before them still counts.
  EXPECT_EQ(Parse({"-z", "--help"}).request, Request::BadUsage);
}

TEST(OptionsTest, BadUsageIsRefusedWithAReason) {
  // Some refusals are about overflow. 18446744073709551616 is 2^64; 18014398509481984K is 2^54 x
  // 1024 and 17592186044416M is 2^44 x 2^20, both also 2^64. Others combine options: with a byte
  // budget, -q 9 and -q 101 are refused in either order. --progressive is refused with webp or
  // avif, whichever comes first.
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"--"},
      {"-o"},
      {"x", "-o", ""},
      {"x", "--output"},
      {"x", "-q", "abc"},
      {"x", "-q", "7x"},
      {"x", "-q", " 7"},
      {"x", "-q", "0"},
      {"x", "-q", "99999999999999999999"},
      {"x", "--smoothing=101"},
      {"x", "-j", "257"},
      {"x", "-j", "-1"},
      {"x", "--no-optimize=1"},
      {"x", "--gre"},
      {"x", "-z"},
      {"x", "--suffix", "a/b"},
      {"x", "--max-bytes", "0"},
      {"x", "--max-bytes", "0K"},
      {"x", "--max-bytes", "10X"},
      {"x", "--max-bytes", "10k"},
      {"x", "--max-bytes", "-5"},
      {"x", "--max-bytes", "+5"},
      {"x", "--max-bytes", "K"},
      {"x", "--max-bytes", "5KM"},
      {"x", "--max-bytes", "18446744073709551616"},
      {"x", "--max-bytes", "18014398509481984K"},
      {"x", "--max-bytes", "17592186044416M"},
      {"x", "--max-bytes=1K", "-q", "101"},
      {"x", "--max-bytes=1K", "-q", "9"},
      {"x", "-q9", "--max-bytes", "1M"},
      {"x", "--progressive=1"},
      {"x", "--keep-dates=yes"},
      {"x", "--fit", "0"},
      {"x", "--fit", "0x100"},
      {"x", "--fit", "100x0"},
      {"x", "--fit", "x"},
      {"x", "--fit", "10x"},
      {"x", "--fit", "x10"},
      {"x", "--fit", "10x20x30"},
      {"x", "--fit", "65501"},
      {"x", "--fit=-5"},
      {"x", "--fit"},
      {"x", "--format"},
      {"x", "--format", "png"},
      {"x", "--format=WebP"},
      {"x", "--format", "webp", "--progressive"},
      {"--progressive", "x", "--format=avif"},
  };
  for (const auto& arguments : refused) {
    std::string shown;
    // Each argument is bracketed so that an empty string still shows in the failure message.
    for (const std::string& a : arguments) shown += "[" + a + "] ";
    const ParsedArguments parsed = Parse(arguments);
    EXPECT_EQ(parsed.request, Request::BadUsage) << shown;
    EXPECT_FALSE(parsed.error.empty()) << shown;
  }
}

TEST(OptionsTest, ByteBudgetsTakeKAndMSuffixes) {
  // The largest accepted budgets sit just under 2^64. 18014398509481983K is 2^64 - 1024 bytes, and
  // 17592186044415M is 2^64 - 2^20 bytes. A quality of 10 is allowed alongside a budget.
  const struct {
    std::vector<std::string> arguments;
    std::uint64_t bytes;
  } cases[] = {
      {{"x", "--max-bytes", "1"}, 1},
      {{"x", "--max-bytes=10K"}, 10240},
      {{"x", "--max-bytes", "3M"}, 3145728},
      {{"x", "--max-bytes", "18446744073709551615"}, UINT64_MAX},
      {{"x", "--max-bytes", "18014398509481983K"}, 18014398509481983ull * 1024},
      {{"x", "--max-bytes", "17592186044415M"}, 17592186044415ull * 1048576},
      {{"x", "-q", "10", "--max-bytes", "1"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const ParsedArguments parsed = Parse(c.arguments);
    ASSERT_EQ(parsed.request, Request::Convert) << parsed.error;
    EXPECT_EQ(parsed.options.settings.conversion.maxBytes, c.bytes);
  }
  // Switches are accepted after the path as well as before it.
  const ParsedArguments flags = Parse({"--progressive", "x", "--keep-dates", "--keep-existing"});
  ASSERT_EQ(flags.request, Request::Convert) << flags.error;
  EXPECT_TRUE(flags.options.settings.conversion.jpeg.progressive);
  EXPECT_TRUE(flags.options.settings.keepDates);
  EXPECT_TRUE(flags.options.settings.keepExisting);
}

// The window keeps its settings under the options' long names, with the values they take; only
// beside-source, which the command line does whenever -o is not given, is the window's alone.
TEST(OptionsTest, EverySettingOfTheWindowIsAnOptionOfTheSameName) {
  // Every setting name the window stores must be a long option, except beside-source. A setting is
  // a switch exactly when its option takes no value.
  for (const std::string_view name : batch::SettingNames()) {
    SCOPED_TRACE(name);
    if (name == "beside-source") continue;
    const auto options = OptionList();
    const auto option = std::ranges::find(options, name, &OptionHelp::longName);
    ASSERT_NE(option, options.end());
    EXPECT_EQ(batch::IsSwitch(name), option->value.empty());
  }
  // beside-source must not be an option at all, because leaving out -o already gives that
  // behaviour.
  EXPECT_EQ(std::ranges::find(OptionList(), "beside-source", &OptionHelp::longName),
            OptionList().end());
}

// The path comes from the DROPSHRINK_MAN_PAGE macro. If the file cannot be read the text comes
// back empty, which the next test stops on.
std::string ManPage() {
  std::ifstream in(DROPSHRINK_MAN_PAGE);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OptionsTest, HelpAndManualNameEveryOption) {
  const std::string help = HelpText();
  const std::string manual = ManPage();
  ASSERT_FALSE(manual.empty());
  for (const OptionHelp& option : OptionList()) {
    const std::string name(option.longName);
    EXPECT_NE(help.find("--" + name), std::string::npos) << name;
    // roff spells every minus as \-.
    std::string spelt = "\\-\\-";
    // For example, "keep-dates" becomes "\-\-keep\-dates", since every minus in the roff source is
    // written as \-.
    for (const char c : name) spelt += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(manual.find(spelt), std::string::npos) << name;
    if (option.shortName != '\0') {
      // The help is expected to list a short form as "-q," ahead of its long form, while the
      // manual only needs "\-q".
      EXPECT_NE(help.find(std::string{'-', option.shortName, ','}), std::string::npos) << name;
      EXPECT_NE(manual.find(std::string{'\\', '-', option.shortName}), std::string::npos) << name;
    }
  }
  // Each help line must fit in 79 characters, so that the page does not wrap on an 80-column
  // terminal.
  for (std::size_t start = 0, end = 0; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
}

}  // namespace
}  // namespace dropshrink::cli
