// The runner with conversions of the test's own: what runs at once, what waits, in which order
// the results come, and what a stop leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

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
                [&](Job& job, int) {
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
                [&](Job& job, int) {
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

std::vector<Job> Separate(std::size_t count) {
  std::vector<Job> jobs;
  for (std::size_t i = 0; i < count; ++i) {
    jobs.push_back(Pending(std::to_string(i), "folder" + std::to_string(i)));
  }
  return jobs;
}

// Jobs that all run at once share the processors: together with their encoders' threads they use
// at most the processors, each at least one thread.
TEST(RunnerTest, JobsRunningAtOnceShareTheProcessors) {
  const struct {
    int jobsAtOnce;
    int processors;
    std::vector<int> given;
  } cases[] = {
      {1, 4, {4}},
      {4, 4, {1, 1, 1, 1}},
      {2, 5, {2, 3}},
      {3, 8, {2, 3, 3}},
      // More jobs at once than processors, as -j asked: one thread each.
      {5, 2, {1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.jobsAtOnce) + " at once on " + std::to_string(c.processors));
    std::vector<Job> jobs = Separate(c.given.size());
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> given;
    RunBatch(jobs, c.jobsAtOnce,
             {.convert =
                  [&](Job&, int threads) {
                    std::unique_lock lock(mutex);
                    given.push_back(threads);
                    changed.notify_all();
                    // Held until every job has started, so that all run at once.
                    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30),
                                                 [&] { return given.size() == jobs.size(); }));
                  },
              .done = [](const Job&) {},
              .tick = [] {},
              .stopped = {}},
             c.processors);
    std::ranges::sort(given);
    EXPECT_EQ(given, c.given);
  }
}

// However the jobs of a long batch happen to overlap, the threads of those running never add up
// to more than the processors.
TEST(RunnerTest, ALongBatchNeverHoldsMoreThanTheProcessors) {
  std::vector<Job> jobs = Separate(200);
  std::mutex mutex;
  int held = 0;
  int mostHeld = 0;
  int fewest = 4;
  RunBatch(jobs, 3,
           {.convert =
                [&](Job&, int threads) {
                  {
                    std::lock_guard lock(mutex);
                    held += threads;
                    mostHeld = std::max(mostHeld, held);
                    fewest = std::min(fewest, threads);
                  }
                  std::this_thread::yield();
                  std::lock_guard lock(mutex);
                  held -= threads;
                },
            .done = [](const Job&) {},
            .tick = [] {},
            .stopped = {}},
           4);
  EXPECT_LE(mostHeld, 4);
  EXPECT_GE(fewest, 1);
}

// Two jobs at once on four processors share them; the third, which must wait for the second (it
// writes the same file), starts once both have ended and gets all four. The second holds on until
// the batch has reported the first, so the first's thread is free and has taken the third.
TEST(RunnerTest, TheLastJobGetsTheProcessorsTheFinishedOnesLeft) {
  std::vector<Job> jobs = {Pending("first", "one"), Pending("second", "same"),
                           Pending("last", "same")};
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, int> given;
  bool firstDone = false;
  RunBatch(jobs, 2,
           {.convert =
                [&](Job& job, int threads) {
                  std::unique_lock lock(mutex);
                  given[job.source] = threads;
                  if (job.source == "second") {
                    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30),
                                                 [&] { return firstDone; }));
                  }
                },
            .done =
                [&](const Job& job) {
                  std::lock_guard lock(mutex);
                  firstDone = firstDone || job.source == "first";
                  changed.notify_all();
                },
            .tick = [] {},
            .stopped = {}},
           4);
  EXPECT_EQ(given, (std::map<std::string, int>{{"first", 2}, {"second", 2}, {"last", 4}}));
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
