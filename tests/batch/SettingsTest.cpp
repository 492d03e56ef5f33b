// The settings by the command line's long option names, as the window's settings file keeps them:
// what is written reads back as the same settings, and a hand-edited value that cannot be read
// leaves the setting as it was.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "batch/Settings.h"

namespace dropshrink::batch {
namespace {

using Named = std::vector<std::pair<std::string, std::string>>;

// Applies the pairs in order, so a later pair for the same name overrides an earlier one. SetNamed
// returns an empty string on success, and a refused pair fails the test while the pairs after it
// still apply.
Settings ReadBack(const Named& values) {
  Settings settings;
  for (const auto& [name, value] : values) {
    EXPECT_EQ(SetNamed(settings, name, value), "") << name << "=" << value;
  }
  return settings;
}

// Default settings match the window's conversion defaults, write no pairs, and raise no conflict.
TEST(SettingsTest, TheDefaultsAreTheWindowsAndWriteNothing) {
  const Settings settings;
  EXPECT_EQ(settings.conversion, ConversionOptions());
  EXPECT_TRUE(NamedValues(settings).empty());
  EXPECT_EQ(Conflict(settings), "");
}

TEST(SettingsTest, WhatIsWrittenReadsBackTheSame) {
  // Each case lists its pairs in the order NamedValues writes them, because the round trip
  // compares whole vectors in order.
  const Named cases[] = {
      {{"quality", "60"}, {"fit", "1920"}, {"keep-dates", "true"}},
      {{"quality", "100"},
       {"grey", "true"},
       {"smoothing", "10"},
       {"no-optimize", "true"},
       {"progressive", "true"},
       {"max-bytes", "500K"},
       {"fit", "640x480"},
       {"skip-larger", "true"},
       {"keep-dates", "true"},
       {"keep-metadata", "true"},
       {"keep-existing", "true"},
       {"beside-source", "true"}},
      {{"max-bytes", "2M"}},
      {{"quality", "90"}, {"smaller", "true"}, {"max-bytes", "1000"}},
      {{"fit", "1x65500"}},
      {{"format", "webp"}, {"quality", "90"}},
      {{"format", "jxl"}, {"grey", "true"}},
  };
  for (const Named& values : cases) {
    // The first pair names the case in a failure trace.
    SCOPED_TRACE(values.front().first + "=" + values.front().second);
    EXPECT_EQ(NamedValues(ReadBack(values)), values);
  }
  // Read as the command line reads the option's value, and written in its shortest form.
  EXPECT_EQ(NamedValues(ReadBack({{"max-bytes", "2048K"}, {"fit", "800x800"}})),
            (Named{{"max-bytes", "2M"}, {"fit", "800"}}));
  // A switch set to false is the default again.
  EXPECT_TRUE(NamedValues(ReadBack({{"grey", "true"}, {"grey", "false"}, {"no-optimize", "false"}}))
                  .empty());
  // "no-optimize" inverts into jpeg.optimizeCoding, while "keep-existing" sets a field outside the
  // conversion options.
  const Settings plain = ReadBack({{"no-optimize", "true"}, {"keep-existing", "true"}});
  EXPECT_FALSE(plain.conversion.jpeg.optimizeCoding);
  EXPECT_TRUE(plain.keepExisting);
}

// Every setting of the option table is one the settings file can hold.
TEST(SettingsTest, EverySettingOfTheOptionTableCanBeSet) {
  // "?" may be refused as a bad value, but never because the name is unknown.
  for (const std::string_view name : SettingNames()) {
    Settings settings;
    EXPECT_FALSE(SetNamed(settings, name, "?").starts_with("unknown setting")) << name;
  }
}

TEST(SettingsTest, AValueThatCannotBeReadChangesNothing) {
  // Quality must lie in 1..100 with no spaces or percent sign, and fit must not exceed 65500 per
  // side and uses a lowercase x. Byte counts are refused when they overflow 64 bits, whether
  // written plainly or through a K multiplier. Switches take only "true" or "false", formats only
  // their exact lowercase keys, and "lastDestination" and "output" are not settings at all.
  const std::pair<std::string, std::string> refused[] = {
      {"quality", "0"},
      {"quality", "101"},
      {"quality", " 60"},
      {"quality", "60%"},
      {"quality", ""},
      {"smoothing", "-1"},
      {"fit", "0"},
      {"fit", "1920x"},
      {"fit", "x1080"},
      {"fit", "65501"},
      {"fit", "1920X1080"},
      {"max-bytes", "0"},
      {"max-bytes", "5G"},
      {"max-bytes", "K"},
      {"max-bytes", "18446744073709551616"},
      {"max-bytes", "18014398509481984K"},
      {"grey", "yes"},
      {"keep-dates", "1"},
      {"progressive", "TRUE"},
      {"format", "JPEG"},
      {"format", "jpg"},
      {"format", "webp "},
      {"format", ""},
      {"lastDestination", "/tmp"},
      {"output", "/tmp"},
  };
  // The starting settings are not the defaults, so a refusal that reset a setting to its default
  // would still be caught.
  const Settings before = ReadBack({{"quality", "50"}, {"fit", "800"}, {"max-bytes", "1M"}});
  for (const auto& [name, value] : refused) {
    // Each refusal starts from a fresh copy, so one refused pair cannot affect the next.
    Settings settings = before;
    EXPECT_NE(SetNamed(settings, name, value), "") << name << "=" << value;
    EXPECT_EQ(settings, before) << name << "=" << value;
  }
}

TEST(SettingsTest, ABudgetNeedsAQualityItCanLower) {
  // A budget may lower quality only down to 10, so a starting quality of 9 conflicts while 10 does
  // not; without a budget any quality from 1 upward stands.
  EXPECT_NE(Conflict(ReadBack({{"quality", "9"}, {"max-bytes", "200K"}})), "");
  EXPECT_EQ(Conflict(ReadBack({{"quality", "10"}, {"max-bytes", "200K"}})), "");
  EXPECT_EQ(Conflict(ReadBack({{"quality", "1"}})), "");
}

// Each format by its key; progressive goes with JPEG alone.
TEST(SettingsTest, FormatsByTheirKeysProgressiveWithJpegAlone) {
  const std::pair<std::string, OutputFormat> keys[] = {{"jpeg", OutputFormat::Jpeg},
                                                       {"webp", OutputFormat::Webp},
                                                       {"avif", OutputFormat::Avif},
                                                       {"jxl", OutputFormat::Jxl}};
  for (const auto& [key, format] : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(ReadBack({{"format", key}}).conversion.format, format);
    // The conflict text is checked to contain both the rule and the offending format's key.
    const std::string conflict = Conflict(ReadBack({{"format", key}, {"progressive", "true"}}));
    if (format == OutputFormat::Jpeg) {
      EXPECT_EQ(conflict, "");
    } else {
      EXPECT_NE(conflict.find("progressive is JPEG's alone"), std::string::npos) << conflict;
      EXPECT_NE(conflict.find(key), std::string::npos) << conflict;
    }
  }
  // The default is written as nothing.
  EXPECT_TRUE(NamedValues(ReadBack({{"format", "avif"}, {"format", "jpeg"}})).empty());
}

// Smoothing conflicts with "smaller", but progressive does not conflict with it.
TEST(SettingsTest, SmallerFilesTakeNoSmoothing) {
  EXPECT_NE(Conflict(ReadBack({{"smoothing", "10"}, {"smaller", "true"}})), "");
  EXPECT_EQ(Conflict(ReadBack({{"smoothing", "10"}})), "");
  EXPECT_EQ(Conflict(ReadBack({{"smaller", "true"}, {"progressive", "true"}})), "");
}

}  // namespace
}  // namespace dropshrink::batch
