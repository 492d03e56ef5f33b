#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/SavedSizes.h"
#include "app/WindowBatch.h"
#include "batch/Outcome.h"

namespace app {

// What the window knows of the drops it has taken: the one under way, from the destination's
// choice through its batch to its outcome, the items that wait for it to end, and what the last
// one did not convert. It lives and dies with the window's objects, so nothing of one
// window's life reaches the next. Used on the user-interface thread only.
class DropSession {
 public:
  // A new drop begins; its number, counted from 1.
  unsigned BeginDrop() { return ++drops_; }
  unsigned Drops() const { return drops_; }

  // The folder browser is up for the destination of the drop.
  void ChoosingDestination(bool choosing) { choosing_ = choosing; }
  // True from a drop until its batch has ended: a further drop waits meanwhile.
  bool UnderWay() const { return choosing_ || Running(); }

  // The items of a drop or hand-over that waits, to be dropped with the others that wait, each
  // read as its own drop (a folder alone is walked).
  void Wait(std::vector<std::string> items);
  // How many items wait, over all the drops.
  std::size_t Waiting() const { return waitingItems_; }
  // The waiting drops in the order they came, which no longer wait.
  std::vector<std::vector<std::string>> TakeWaiting();

  // Starts the drop's batch; its progress shows nothing done.
  void Start(std::vector<dropshrink::batch::Job> jobs, const dropshrink::batch::Settings& settings,
             WindowBatch::Calls calls);
  // True from the batch's start to its end.
  bool Running() const { return batch_ != nullptr; }
  // Null when no batch runs.
  const WindowBatch* Batch() const { return batch_.get(); }
  // No further picture is started, the ones in flight finish, and the waiting items are let go:
  // the batch's outcome counts them as not started.
  void Stop();

  // The count of pictures done that the progress shows.
  std::size_t ShownDone() const { return shownDone_; }
  void ShowingDone(std::size_t done) { shownDone_ = done; }

  struct Finished {
    // What the drop came to with the drops that ended while it waited, so that what one of them
    // did not convert is not lost behind the next drop's folder dialog.
    dropshrink::batch::BatchOutcome outcome;
    SavedSizes saved;
    // The batch's own report lines and the command line's summary line of it.
    std::vector<std::string> errorLines;
    std::string summary;
  };
  // Once the batch has called `finished`: what it came to; the batch is gone and what it did not
  // convert is kept for the list. While drops wait, its jobs are kept for their outcome.
  Finished Finish();
  // A drop ended without a batch (no folder was chosen): when nothing waits any more, what the
  // drops that ended while it waited came to, if any did.
  std::optional<Finished> EndWithoutBatch();

  // What the last finished drop saved.
  const SavedSizes& Saved() const { return saved_; }
  // What the last finished drop did not convert, and why.
  const std::vector<dropshrink::batch::NotConvertedItem>& NotConverted() const {
    return notConverted_;
  }
  // The outcome of a drop that did not convert everything is on show, until a click or a drop.
  void OutcomeShown() { outcomeShown_ = true; }
  // True when the outcome was on show; it is not any more.
  bool TakeOutcomeAway();

 private:
  // Keeps the jobs of drops that waited for the next drop's outcome; sums up the rest.
  Finished SumUpWithEarlier(std::vector<dropshrink::batch::Job> jobs);

  std::unique_ptr<WindowBatch> batch_;
  // The jobs of the drops that ended while others waited, in drop order.
  std::vector<dropshrink::batch::Job> earlier_;
  // What the running batch writes.
  dropshrink::OutputFormat format_ = dropshrink::OutputFormat::Jpeg;
  std::vector<dropshrink::batch::NotConvertedItem> notConverted_;
  SavedSizes saved_;
  std::vector<std::vector<std::string>> waiting_;
  std::size_t waitingItems_ = 0;
  // Waiting items let go by Stop, for the outcome.
  std::vector<std::string> letGo_;
  std::size_t shownDone_ = 0;
  unsigned drops_ = 0;
  bool choosing_ = false;
  bool outcomeShown_ = false;
};

}  // namespace app
