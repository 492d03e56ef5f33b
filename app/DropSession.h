#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/SavedSizes.h"
#include "app/WindowBatch.h"
#include "batch/Outcome.h"

namespace app {

// What the window knows of the drops it has taken: the batch of the one under way, what the last
// one did not convert and whether its outcome is on show. Used on the user-interface thread only.
class DropSession {
 public:
  // A new drop begins; its number, counted from 1.
  unsigned BeginDrop() { return ++drops_; }
  unsigned Drops() const { return drops_; }

  // Starts the drop's batch.
  void Start(std::vector<dropshrink::batch::Job> jobs, const dropshrink::batch::Settings& settings,
             WindowBatch::Calls calls);
  // True from the batch's start to its end.
  bool Running() const { return batch_ != nullptr; }
  // Null when no batch runs.
  const WindowBatch* Batch() const { return batch_.get(); }
  // No further picture is started; the ones in flight finish.
  void Stop();
  struct Finished {
    dropshrink::batch::BatchOutcome outcome;
    SavedSizes saved;
    // The command line's summary line of the batch.
    std::string summary;
  };
  // Once the batch has called `finished`: what it came to; the batch is gone and what it did not
  // convert is kept for the list.
  Finished Finish();

  // What the last finished drop did not convert, and why: "SOURCE: REASON".
  const std::vector<std::string>& NotConverted() const { return notConverted_; }
  struct NotConvertedItem {
    std::string source;
    std::string reason;
  };
  // The same, each split into its source and its reason.
  const std::vector<NotConvertedItem>& NotConvertedItems() const { return notConvertedItems_; }
  // The outcome of a drop that did not convert everything is on show, until a click or a drop.
  void OutcomeShown() { outcomeShown_ = true; }
  // True when the outcome was on show; it is not any more.
  bool TakeOutcomeAway();

 private:
  std::unique_ptr<WindowBatch> batch_;
  std::vector<std::string> notConverted_;
  std::vector<NotConvertedItem> notConvertedItems_;
  bool outcomeShown_ = false;
  unsigned drops_ = 0;
};

}  // namespace app
