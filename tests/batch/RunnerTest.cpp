// The runner with conversions of the test's own: what runs at once, what waits, in which order
// the results come, and what a stop leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "batch/Runner.h"

namespace dropshrink::batch {
namespace {

Job Pending(std::string source, std::string folder) {
  Job job;
  job.source = std::move(source);
  job.destination = folder + "/out.jpg";
  job.output.folderName = std::move(folder);
  job.output.name = "out.jpg";
  return job;
}

// Jobs that write one file wait for each other in list order; the others run beside them, and
// the results come in list order whatever order the work ends in.
TEST(RunnerTest, OneOutputInListOrderTheRestAtOnce) {
  std::vector<Job> jobs = {Pending("slow", "same"), Pending("later", "same"),
                           Pending("other", "elsewhere")};
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  const auto note = [&](const std::string& event) {
    std::lock_guard lock(mutex);
    events.push_back(event);
    changed.notify_all();
  };
  std::vector<std::string> done;
  RunBatch(jobs, 3,
           {.convert =
                [&](Job& job) {
                  note("start " + job.source);
                  if (job.source == "slow") {
                    // Holds its output until the unrelated job has run beside it.
                    std::unique_lock lock(mutex);
                    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] {
                      return std::ranges::count(events, std::string("end other")) == 1;
                    }));
                  }
                  job.verdict = Verdict::Converted;
                  note("end " + job.source);
                },
            .done = [&](const Job& job) { done.push_back(job.source); },
            .tick = [] {},
            .stopped = {}});
  EXPECT_EQ(done, (std::vector<std::string>{"slow", "later", "other"}));
  const auto at = [&](const std::string& event) {
    return std::ranges::find(events, event) - events.begin();
  };
  EXPECT_LT(at("end slow"), at("start later"));
  EXPECT_LT(at("end other"), at("end slow"));
}

TEST(RunnerTest, AStopStartsNoFurtherJob) {
  std::vector<Job> jobs = {Pending("a", "1"), Pending("b", "2"), Pending("c", "3")};
  bool stop = false;
  RunBatch(jobs, 1,
           {.convert =
                [&](Job& job) {
                  job.verdict = Verdict::Converted;
                  stop = true;
                },
            .done = [](const Job&) {},
            .tick = [] {},
            .stopped = [&] { return stop; }});
  EXPECT_EQ(jobs[0].verdict, Verdict::Converted);
  EXPECT_EQ(jobs[1].verdict, Verdict::Pending);
  EXPECT_EQ(jobs[2].verdict, Verdict::Pending);
}

TEST(RunnerTest, EarlierWithSameDestinationSeesOnlyPendingJobs) {
  std::vector<Job> jobs = {Pending("a", "1"), Pending("b", "1"), Pending("c", "1"),
                           Pending("d", "2")};
  jobs[1].verdict = Verdict::Skipped;
  EXPECT_EQ(EarlierWithSameDestination(jobs),
            (std::vector<std::size_t>{std::string::npos, std::string::npos, 0, std::string::npos}));
}

}  // namespace
}  // namespace dropshrink::batch
