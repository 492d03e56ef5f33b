// What a batch saved, as the window writes it.
#include "app/SavedSizes.h"

#include <gtest/gtest.h>

namespace {

using dropshrink::batch::Job;
using dropshrink::batch::Verdict;

// In the unit the target size is set in, so an output that met "Target size: 200 KB" (204,800
// bytes) never reads as more than 200 KB.
TEST(SavedSizesTest, ShortSizesInUnitsOf1024RoundToATenth) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.0 KB"},
      {1075, "1.0 KB"},
      {1076, "1.1 KB"},
      {204574, "199.8 KB"},
      {204800, "200.0 KB"},
      {1023948, "999.9 KB"},
      // Rounds to 1000.0 KB: shown in the next unit.
      {1023949, "1.0 MB"},
      {1048576, "1.0 MB"},
      {50'541'773, "48.2 MB"},
      {UINT64_MAX, "17179869184.0 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::ShortSize(c.bytes), c.text) << c.bytes;
}

Job Converted(const char* source, std::uint64_t before, std::uint64_t after) {
  Job job;
  job.source = source;
  job.destination = std::string("/out/") + source;
  job.output = {.folder = std::nullopt, .folderName = "/out", .name = source};
  job.verdict = Verdict::Converted;
  job.sourceBytes = before;
  job.outputBytes = after;
  return job;
}

TEST(SavedSizesTest, CountsConvertedPicturesWhoseOutputStayed) {
  std::vector<Job> jobs = {Converted("a", 1000, 100), Converted("b", 2000, 300),
                           dropshrink::batch::SkippedJob("c.txt", "not a picture name")};
  jobs.back().sourceBytes = 50;
  Job failed = Converted("d", 4000, 0);
  failed.verdict = Verdict::Failed;
  failed.outputBytes.reset();
  jobs.push_back(failed);
  // A later picture writing b's output replaces it: b's sizes are not what stayed.
  jobs.push_back(Converted("b", 500, 60));

  const app::SavedSizes saved = app::SumSaved(jobs, dropshrink::OutputFormat::Jpeg);
  EXPECT_EQ(saved.pictures, 2u);
  EXPECT_EQ(saved.before, 1500u);
  EXPECT_EQ(saved.after, 160u);
  EXPECT_EQ(app::SavedText(saved), "2 shrunk: 1.5 KB -> 160 B");
}

// JPEG's line stays as it always was; another format is named in it.
TEST(SavedSizesTest, TheLineNamesAFormatOtherThanJpeg) {
  const std::pair<dropshrink::OutputFormat, const char*> cases[] = {
      {dropshrink::OutputFormat::Jpeg, "2 shrunk: 1.5 KB -> 160 B"},
      {dropshrink::OutputFormat::Webp, "2 shrunk to WebP: 1.5 KB -> 160 B"},
      {dropshrink::OutputFormat::Avif, "2 shrunk to AVIF: 1.5 KB -> 160 B"},
      {dropshrink::OutputFormat::Jxl, "2 shrunk to JPEG XL: 1.5 KB -> 160 B"},
  };
  for (const auto& [format, text] : cases) {
    const std::vector<dropshrink::batch::Job> jobs = {Converted("a", 1000, 100),
                                                      Converted("b", 500, 60)};
    EXPECT_EQ(app::SavedText(app::SumSaved(jobs, format)), text);
  }
}

}  // namespace
