#include "app/DropSession.h"

#include "batch/Report.h"

namespace app {

void DropSession::Start(std::vector<dropshrink::batch::Job> jobs,
                        const dropshrink::batch::Settings& settings, WindowBatch::Calls calls) {
  batch_ = std::make_unique<WindowBatch>(std::move(jobs), settings, std::move(calls));
  shownDone_ = 0;
  busyUntil_ = {};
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
  batch_.reset();
  notConverted_ = finished.outcome.notConverted;
  saved_ = finished.saved;
  return finished;
}

bool DropSession::TakeOutcomeAway() {
  return std::exchange(outcomeShown_, false);
}

}  // namespace app
