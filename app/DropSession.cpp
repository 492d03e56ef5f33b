/*
 * Keeps the window's drop state across drops. Wait queues and counts items, and TakeWaiting hands
 * them all over. Start owns a WindowBatch. Finish or EndWithoutBatch sum up its jobs with those of
 * earlier drops held while others waited. Stop moves waiting items into letGo_, and Finish turns
 * them into jobs.
 */
#include "app/DropSession.h"

#include <iterator>

#include "batch/Report.h"

namespace app {

void DropSession::Start(std::vector<dropshrink::batch::Job> jobs,
                        const dropshrink::batch::Settings& settings, WindowBatch::Calls calls) {
  batch_ = std::make_unique<WindowBatch>(std::move(jobs), settings, std::move(calls));
  format_ = settings.conversion.format;
  shownDone_ = 0;
}

void DropSession::Wait(std::vector<std::string> items) {
  // An empty drop is not queued, so Waiting counts only real items.
  if (items.empty()) return;
  waitingItems_ += items.size();
  waiting_.push_back(std::move(items));
}

std::vector<std::vector<std::string>> DropSession::TakeWaiting() {
  waitingItems_ = 0;
  return std::exchange(waiting_, {});
}

void DropSession::Stop() {
  if (!batch_) return;
  batch_->Stop();
  for (std::vector<std::string>& drop : TakeWaiting()) {
    letGo_.insert(letGo_.end(), std::make_move_iterator(drop.begin()),
                  std::make_move_iterator(drop.end()));
  }
}

DropSession::Finished DropSession::Finish() {
  std::vector<dropshrink::batch::Job> jobs = batch_->Jobs();
  // Waiting items a stop let go count as the batch's own pictures that it left unstarted.
  for (std::string& item : std::exchange(letGo_, {})) {
    dropshrink::batch::Job& job = jobs.emplace_back();
    job.source = std::move(item);
  }
  batch_.reset();
  return SumUpWithEarlier(std::move(jobs));
}

std::optional<DropSession::Finished> DropSession::EndWithoutBatch() {
  // No outcome while items still wait, since their drop will carry earlier_, nor when no earlier
  // jobs are held.
  if (waitingItems_ > 0 || earlier_.empty()) return std::nullopt;
  return SumUpWithEarlier({});
}

DropSession::Finished DropSession::SumUpWithEarlier(std::vector<dropshrink::batch::Job> jobs) {
  // errorLines and the summary cover this batch alone; the outcome and sizes below also take in
  // earlier_, placed first to keep drop order.
  Finished finished{
      .outcome = {},
      .saved = {},
      .errorLines = dropshrink::batch::SumUp(jobs, "dropshrink").errorLines,
      .summary = dropshrink::batch::SummaryLine(dropshrink::batch::CountTotals(jobs), false)};
  jobs.insert(jobs.begin(), std::make_move_iterator(earlier_.begin()),
              std::make_move_iterator(earlier_.end()));
  earlier_.clear();
  finished.outcome = dropshrink::batch::SumUp(jobs, "dropshrink");
  finished.saved = SumSaved(jobs, format_);
  notConverted_ = finished.outcome.notConverted;
  saved_ = finished.saved;
  // While items wait, every job is kept so the next drop's outcome includes them.
  if (waitingItems_ > 0) earlier_ = std::move(jobs);
  return finished;
}

bool DropSession::TakeOutcomeAway() {
  return std::exchange(outcomeShown_, false);
}

}  // namespace app
