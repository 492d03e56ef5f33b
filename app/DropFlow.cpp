#include "app/DropFlow.h"

#include <chrono>
#include <cstdio>

#include "app/DroppedItems.h"
#include "app/FolderChoice.h"
#include "app/StatusPictures.h"
#include "app/StatusView.h"
#include "app/WindowObjects.h"
#include "batch/Plan.h"
#include "platform/window/TextList.h"
#include "platform/window/WindowHost.h"
#include "resources/Pictures.h"

namespace app {
namespace {

constexpr std::chrono::milliseconds kDoneShownFor{1500};

void OnBatchProgress(std::size_t done) {
  ShowStatusImage(ProgressPicture(done, Objects().drops.Batch()->Total()));
}

void OnBatchFinished() {
  DropSession& drops = Objects().drops;
  const dropshrink::batch::BatchOutcome outcome = drops.Finish();
  for (const std::string& line : outcome.errorLines) std::fprintf(stderr, "%s\n", line.c_str());
  platform::SetDropsAccepted(Objects().mainSkin.GetHandle(), true);

  if (outcome.notConverted.empty() && outcome.converted > 0) {
    ShowStatus(resources::DonePicture());
    platform::PostTask(
        [drop = drops.Drops()] {
          if (WindowObjectsAlive() && drop == Objects().drops.Drops() && !BatchRunning()) {
            ShowStatus(resources::DragHintPicture());
          }
        },
        kDoneShownFor);
    return;
  }
  ShowOutcome(outcome.converted == 0 && outcome.found == 0
                  ? NothingToConvertPicture()
                  : NotConvertedPicture(outcome.notConverted.size()));
}

}  // namespace

void OnFilesDropped(std::string& dropped) {
  if (BatchRunning()) return;
  Objects().drops.BeginDrop();
  TakeOutcomeAway();

  // Taken now: a change in the menu holds from the next drop on.
  const dropshrink::batch::Settings settings = Objects().settings;
  const std::string outputFolder = settings.besideSource ? std::string() : ChooseDestination();
  // Cancelling the browser ends the drop: there is nowhere to write to.
  if (!settings.besideSource && outputFolder.empty()) return;

  // Taken away before the batch starts, so that no drop lands while it runs.
  platform::SetDropsAccepted(Objects().mainSkin.GetHandle(), false);
  DropSession& drops = Objects().drops;
  drops.Start(dropshrink::batch::MakePlan({.paths = DroppedItems(dropped),
                                           .outputFolder = outputFolder,
                                           .dropped = true,
                                           .keepExisting = settings.keepExisting})
                  .jobs,
              settings, WindowBatch::Calls{OnBatchProgress, OnBatchFinished});
  ShowStatusImage(ProgressPicture(0, drops.Batch()->Total()));
}

bool BatchRunning() {
  return WindowObjectsAlive() && Objects().drops.Running();
}

void StopBatch() {
  Objects().drops.Stop();
}

void OnResultsClicked() {
  TakeOutcomeAway();
  platform::ShowTextList({.title = "Not converted", .lines = Objects().drops.NotConverted()});
}

}  // namespace app
