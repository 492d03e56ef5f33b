#include "app/DropSession.h"

#include <utility>

#include "batch/Report.h"

namespace app {

void DropSession::Start(std::vector<dropshrink::batch::Job> jobs,
                        const dropshrink::batch::Settings& settings, WindowBatch::Calls calls) {
  batch_ = std::make_unique<WindowBatch>(std::move(jobs), settings, std::move(calls));
}

void DropSession::Stop() {
  if (batch_) batch_->Stop();
}

DropSession::Finished DropSession::Finish() {
  const std::vector<dropshrink::batch::Job>& jobs = batch_->Jobs();
  dropshrink::batch::Totals totals;
  for (const dropshrink::batch::Job& job : jobs) totals.Count(job);
  Finished finished{.outcome = dropshrink::batch::SumUp(jobs, "dropshrink"),
                    .saved = SumSaved(jobs),
                    .summary = dropshrink::batch::SummaryLine(totals, false)};
  // The lines follow the jobs' order: each begins with its job's source, which may hold ": ".
  notConvertedItems_.clear();
  auto job = jobs.begin();
  for (const std::string& line : finished.outcome.notConverted) {
    while (job != jobs.end() && !line.starts_with(job->source + ": ")) ++job;
    if (job == jobs.end()) {
      notConvertedItems_.push_back({.source = line, .reason = {}});
      job = jobs.begin();
      continue;
    }
    notConvertedItems_.push_back(
        {.source = job->source, .reason = line.substr(job->source.size() + 2)});
    ++job;
  }
  batch_.reset();
  notConverted_ = finished.outcome.notConverted;
  return finished;
}

bool DropSession::TakeOutcomeAway() {
  return std::exchange(outcomeShown_, false);
}

}  // namespace app
