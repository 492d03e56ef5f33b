// Planning from a request, without converting: which paths give which jobs, where their outputs
// go, and which outputs are one file however their names are spelt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "batch/Plan.h"
#include "batch/Report.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink::batch {
namespace {

using testing::ScopedTempDir;

// What a job came to in planning: "SOURCE -> DESTINATION" for one to convert, "SOURCE: REASON"
// for one decided already; paths relative to the folder.
std::vector<std::string> Planned(const Plan& plan, const std::filesystem::path& folder) {
  const std::string prefix = folder.string() + "/";
  const auto relative = [&](std::string path) {
    if (path.starts_with(prefix)) path.erase(0, prefix.size());
    return path;
  };
  std::vector<std::string> lines;
  for (const Job& job : plan.jobs) {
    lines.push_back(job.verdict == Verdict::Pending
                        ? relative(job.source) + " -> " + relative(job.destination)
                        : relative(job.source) + ": " + ReasonText(job));
  }
  return lines;
}

class PlanTest : public ::testing::Test {
 protected:
  PlanTest() {
    std::filesystem::create_directories(dir_.Path() / "in" / "sub");
    std::filesystem::create_directories(dir_.Path() / "empty");
    std::filesystem::create_directories(dir_.Path() / "out");
    for (const char* name :
         {"in/a.jpg", "in/b.PNG", "in/a_压缩.jpg", "in/notes.txt", "in/sub/c.tif"}) {
      std::ofstream(dir_.Path() / name) << "x";
    }
  }

  std::string At(const std::string& name) const { return dir_.File(name); }

  ScopedTempDir dir_;
};

TEST_F(PlanTest, NamedPathsAndWalkedFolders) {
  const std::string notAPicture =
      "in/notes.txt: not a picture name: it ends in none of .jpg .jpeg .bmp "
      ".dng .cr2 .cr3 .crw .nef .nrw .arw .srf .sr2 .raf .orf .rw2 .pef .srw .x3f .3fr .iiq .erf "
      ".mos .mrw .kdc .dcr .raw .rwl .tif .tiff .png .pcx .pcd .heic .heif .avif .webp .jxl";
  const struct {
    PlanRequest request;
    std::vector<std::string> planned;
  } cases[] = {
      {{.paths = {At("in/a.jpg"), At("in/notes.txt")}}, {"in/a.jpg -> in/a_压缩.jpg", notAPicture}},
      {{.paths = {At("in/b.PNG")}, .outputFolder = At("out"), .suffix = "-small"},
       {"in/b.PNG -> out/b-small.jpg"}},
      {{.paths = {At("in")}, .outputFolder = At("out")},
       {"in/a.jpg -> out/a_压缩.jpg", "in/a_压缩.jpg: already a shrunk copy",
        "in/b.PNG -> out/b_压缩.jpg"}},
      {{.paths = {At("in")}, .outputFolder = At("out"), .recursive = true},
       {"in/a.jpg -> out/a_压缩.jpg", "in/a_压缩.jpg: already a shrunk copy",
        "in/b.PNG -> out/b_压缩.jpg", "in/sub/c.tif -> out/sub/c_压缩.jpg"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Planned(MakePlan(c.request), dir_.Path()), c.planned);
  }
}

TEST_F(PlanTest, TheRulesOfADrop) {
  const std::string out = At("out") + "/";
  std::filesystem::create_directories(dir_.Path() / "texts" / "sub");
  std::ofstream(dir_.Path() / "texts" / "readme.txt") << "x";
  const struct {
    std::vector<std::string> items;
    std::vector<std::string> planned;
  } cases[] = {
      // A folder alone: its pictures; our own outputs and its other files are named nowhere.
      {{At("in")}, {"in/a.jpg -> out/a_压缩.jpg", "in/b.PNG -> out/b_压缩.jpg"}},
      {{At("texts")}, {"texts: no pictures in the folder: subfolders are not searched"}},
      {{At("empty")}, {"empty: no files in the folder"}},
      // A file dropped by name that is no picture still says why.
      {{At("in/notes.txt"), At("in/a.jpg")},
       {"in/notes.txt: not a picture name: it ends in none of .jpg .jpeg .bmp .dng .cr2 .cr3 "
        ".crw .nef .nrw .arw .srf .sr2 .raf .orf .rw2 .pef .srw .x3f .3fr .iiq .erf .mos .mrw "
        ".kdc .dcr .raw .rwl .tif .tiff .png .pcx .pcd .heic .heif .avif .webp .jxl",
        "in/a.jpg -> out/a_压缩.jpg"}},
      // A folder among several items is not walked, and keeps its place in the drop's order.
      {{At("in/sub"), At("in/a.jpg")},
       {"in/sub: a folder among several dropped items: drop it alone to convert its pictures",
        "in/a.jpg -> out/a_压缩.jpg"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        Planned(MakePlan({.paths = c.items, .outputFolder = out, .dropped = true}), dir_.Path()),
        c.planned);
  }
}

// Outputs are told apart by their folder's identity and their name, so two spellings of one
// folder are one output, and one source named again for it is skipped.
TEST_F(PlanTest, OneOutputHoweverItsFolderIsSpelt) {
  const std::string spellings[] = {At("in/a.jpg"), At("in/../in/a.jpg"), At("in/./a.jpg")};
  const Plan plan = MakePlan({.paths = {spellings[0], spellings[1], spellings[2], At("in/a.tif")}});
  ASSERT_EQ(plan.jobs.size(), 4u);
  EXPECT_EQ(plan.jobs[0].verdict, Verdict::Pending);
  for (const std::size_t i : {1u, 2u}) {
    EXPECT_EQ(plan.jobs[i].verdict, Verdict::Skipped);
    EXPECT_EQ(ReasonText(plan.jobs[i]), "the same file as " + spellings[0] + ", named before");
    EXPECT_EQ(plan.jobs[i].output, plan.jobs[0].output);
  }
  // A missing source writes the same output as a.jpg.
  EXPECT_EQ(plan.jobs[3].verdict, Verdict::Pending);
  EXPECT_EQ(plan.jobs[3].output, plan.jobs[0].output);
  EXPECT_NE(DestinationOf(At("in/a_压缩.jpg")), DestinationOf(At("in/sub/a_压缩.jpg")));
  EXPECT_EQ(DestinationOf(At("new/x.jpg")), DestinationOf(At("new/../new/x.jpg")));
}

// No output may replace a picture of the run; with an empty suffix, no existing file at all.
TEST_F(PlanTest, TheGuardRefusesWhatAnOutputMayNotReplace) {
  std::ofstream(dir_.Path() / "in" / "a.bmp") << "x";
  const Plan plan =
      MakePlan({.paths = {At("in/a.bmp"), At("in/a.jpg"), At("in/b.PNG")}, .suffix = ""});
  ASSERT_EQ(plan.jobs.size(), 3u);
  EXPECT_EQ(ReasonText(plan.jobs[0]), "would replace a source picture");
  EXPECT_EQ(ReasonText(plan.jobs[1]), "would replace a source picture");
  EXPECT_EQ(plan.jobs[2].verdict, Verdict::Pending) << ReasonText(plan.jobs[2]);
  std::ofstream(dir_.Path() / "in" / "b.jpg") << "x";
  EXPECT_EQ(ReasonText(MakePlan({.paths = {At("in/b.PNG")}, .suffix = ""}).jobs[0]),
            "destination exists");
}

}  // namespace
}  // namespace dropshrink::batch
