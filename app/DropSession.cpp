#include "app/DropSession.h"

#include <utility>

namespace app {

void DropSession::Start(std::vector<dropshrink::batch::Job> jobs,
                        const dropshrink::batch::Settings& settings, WindowBatch::Calls calls) {
  batch_ = std::make_unique<WindowBatch>(std::move(jobs), settings, std::move(calls));
}

void DropSession::Stop() {
  if (batch_) batch_->Stop();
}

dropshrink::batch::BatchOutcome DropSession::Finish() {
  dropshrink::batch::BatchOutcome outcome = dropshrink::batch::SumUp(batch_->Jobs(), "dropshrink");
  batch_.reset();
  notConverted_ = outcome.notConverted;
  return outcome;
}

bool DropSession::TakeOutcomeAway() {
  return std::exchange(outcomeShown_, false);
}

}  // namespace app
