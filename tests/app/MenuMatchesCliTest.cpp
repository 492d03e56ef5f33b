// A setting chosen in MainWindow's menu means what its option means to dropshrink-cli: it is kept
// in the settings file under the option's name and value, reads back as the window has it, and the
// window's drop of a folder of pictures and the command line with the option write the same files,
// byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "app/ConversionSettings.h"
#include "batch/Settings.h"
#include "platform/window/Settings.h"
#include "tests/cli/CliRun.h"
#include "tests/support/Files.h"
#include "tests/support/ScriptedContextMenu.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;
using dropshrink::testing::CommandRun;
using dropshrink::testing::ScriptedContextMenu;

const std::vector<std::string> kSamples = {"colour-avif.avif", "colour-bmp.bmp", "colour-heic.heic",
                                           "colour-jpeg.jpg",  "colour-pcx.pcx", "colour-tiff.tiff",
                                           "colour-webp.webp", "grey-jpeg.jpg",  "palette-png.png"};

struct Row {
  std::string name;
  // Each choice: the menu's texts down to the item.
  std::vector<std::vector<std::string>> choices;
  // What the prompts of custom values are answered.
  std::vector<std::string> values;
  std::string options;
  // The settings file's [conversion] group the choices leave.
  platform::SettingGroup file;
};

// Named in the test's name; the rest is in its failures.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

std::string Quoted(const fs::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

std::vector<std::uint8_t> Bytes(const fs::path& path) {
  return dropshrink::testing::ReadBytes(path.string());
}

class MenuMatchesCliTest : public AppTest, public ::testing::WithParamInterface<Row> {
 protected:
  MenuMatchesCliTest() {
    for (const fs::path& folder : {in_, window_, cli_, defaults_}) fs::create_directory(folder);
    browser_.answer = window_.string();
  }

  // dropshrink-cli with `options` on the input folder, into `out`.
  CommandRun RunCli(const std::string& options, const fs::path& out) const {
    std::string command = Quoted(dropshrink::testing::Cli());
    command += ' ';
    command += options;
    command += " -o ";
    command += Quoted(out);
    command += ' ';
    command += Quoted(in_);
    return dropshrink::testing::RunCommand(command);
  }

  const fs::path in_ = home_.Path() / "in";
  const fs::path window_ = home_.Path() / "window";
  const fs::path cli_ = home_.Path() / "cli";
  const fs::path defaults_ = home_.Path() / "defaults";
  ScriptedContextMenu menu_;
  platform::ContextMenuBinding menuBinding_{menu_};
};

TEST_P(MenuMatchesCliTest, TheSameFilesAsTheCommandLine) {
  const Row& row = GetParam();
  for (const std::string& sample : kSamples) CopySample(sample, in_ / sample);
  // A picture already coarser than quality 75, whose output is larger than it, and one larger
  // than the smallest fit box of the menu.
  const fs::path jpeg = fs::path(DROPSHRINK_SAMPLES) / "colour-jpeg.jpg";
  for (const auto& [steps, name] : {std::pair{"cjpeg -optimize -quality 30", "coarse.jpg"},
                                    std::pair{"pamscale 4 | cjpeg", "large.jpg"}}) {
    std::string command = "(djpeg " + Quoted(jpeg) + " | " + steps + " >" + Quoted(in_ / name);
    command += ')';
    const CommandRun made = dropshrink::testing::RunCommand(command);
    ASSERT_EQ(made.status, 0) << made.output;
  }

  for (const auto& choice : row.choices) {
    menu_.choices = {choice};
    menu_.values.assign(row.values.begin(), row.values.end());
    presenter_.AskForMenu(main_, {100, 100});
  }
  // The file holds the choices under the options' names, and reads back as the window has them.
  platform::SettingGroup kept = platform::ReadSettingGroup("conversion").values;
  std::ranges::sort(kept);
  EXPECT_EQ(kept, row.file);
  platform::SettingGroup read =
      dropshrink::batch::NamedValues(app::ReadConversionSettings().settings);
  std::ranges::sort(read);
  EXPECT_EQ(read, row.file);
  Drop(in_.string());

  const CommandRun cli = RunCli(row.options, cli_);
  ASSERT_EQ(cli.status, 0) << cli.output;
  const std::vector<std::string> written = FilesIn(cli_);
  ASSERT_EQ(FilesIn(window_), written);
  ASSERT_FALSE(written.empty());
  for (const std::string& name : written) {
    EXPECT_EQ(Bytes(window_ / name), Bytes(cli_ / name))
        << name << " differs from dropshrink-cli " << row.options;
  }
  if (row.options.empty()) return;
  // The option changes something here, or a menu item that did nothing would pass.
  const CommandRun plain = RunCli("", defaults_);
  ASSERT_EQ(plain.status, 0) << plain.output;
  EXPECT_TRUE(std::ranges::any_of(FilesIn(defaults_),
                                  [&](const std::string& name) {
                                    return !fs::exists(cli_ / name) ||
                                           Bytes(cli_ / name) != Bytes(defaults_ / name);
                                  }))
      << row.options << " changes nothing for these pictures";
}

INSTANTIATE_TEST_SUITE_P(
    EverySetting, MenuMatchesCliTest,
    ::testing::Values(
        Row{"Defaults", {}, {}, "", {}},
        Row{"FitPreset", {{"Size: original", "Fit 800"}}, {}, "--fit 800", {{"fit", "800"}}},
        Row{"FitCustom",
            {{"Size: original", "Custom..."}},
            {"64x48"},
            "--fit 64x48",
            {{"fit", "64x48"}}},
        Row{"Quality", {{"Quality: 75", "40"}}, {}, "-q 40", {{"quality", "40"}}},
        Row{"TargetSize",
            {{"Target size: off", "Custom..."}},
            {"8K"},
            "--max-bytes 8K",
            {{"max-bytes", "8K"}}},
        Row{"KeepCameraData",
            {{"Keep camera data"}},
            {},
            "--keep-metadata",
            {{"keep-metadata", "true"}}},
        Row{"Progressive", {{"Progressive"}}, {}, "--progressive", {{"progressive", "true"}}},
        Row{"SkipLarger",
            {{"Skip when larger than the original"}},
            {},
            "--skip-larger",
            {{"skip-larger", "true"}}},
        Row{"Grey", {{"Grey"}}, {}, "--grey", {{"grey", "true"}}},
        Row{"Smaller", {{"Smaller files (slower)"}}, {}, "--smaller", {{"smaller", "true"}}},
        Row{"Webp", {{"Format: JPEG", "WebP"}}, {}, "--format webp", {{"format", "webp"}}},
        Row{"Avif", {{"Format: JPEG", "AVIF"}}, {}, "--format avif", {{"format", "avif"}}},
        Row{"JpegXl",
            {{"Format: JPEG", "JPEG XL"}, {"Quality: 75", "90"}, {"Grey"}},
            {},
            "--format jxl -q 90 --grey",
            {{"format", "jxl"}, {"grey", "true"}, {"quality", "90"}}},
        Row{"Together",
            {{"Size: original", "Fit 1280"}, {"Quality: 75", "60"}, {"Progressive"}, {"Grey"}},
            {},
            "--fit 1280 -q 60 --progressive --grey",
            {{"fit", "1280"}, {"grey", "true"}, {"progressive", "true"}, {"quality", "60"}}}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace apptest
