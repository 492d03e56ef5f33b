/*
 * Runs a drop on MainWindow through shared globals. OnFilesDropped asks for a destination,
 * remembers it and stops accepting drops. It then starts a WindowBatch whose progress and finish
 * calls update the status picture. The finish call sums up the jobs, frees the batch and prints
 * error lines. It then shows the done picture briefly or leaves the outcome on show until
 * TakeOutcomeAway. dropNumber ties posted tasks to their drop.
 */
#include "app/DropHandling.h"

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/BatchOutcome.h"
#include "app/DropPlan.h"
#include "app/Globals.h"
#include "app/MainWindow.h"
#include "app/StatusPictures.h"
#include "app/WindowBatch.h"
#include "platform/files/DesktopFolder.h"
#include "platform/files/Files.h"
#include "platform/window/FolderBrowser.h"
#include "platform/window/Settings.h"
#include "platform/window/TextList.h"
#include "platform/window/WindowHost.h"
#include "resources/Pictures.h"

namespace app {
namespace {

constexpr std::chrono::milliseconds kDoneShownFor{1500};
constexpr std::string_view kLastDestinationKey = "lastDestination";

// Counts the drops, so that a step posted for one drop does nothing after the next has begun.
unsigned dropNumber = 0;

void SetMainWindowOnTop(bool on) {
  platform::SetAlwaysOnTop(MainSkin->GetHandle(), on);
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // Example: "  a b " gives first 2 and last 4, so length 3 and "a b"; an all-blank text returns
  // "" before find_last_not_of is used.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void ShowOutcome(platform::ImageHandle picture) {
  ShowStatusImage(picture);
  platform::ShowLabel(MainSkin->GetHandle(), kResultsLabelName, true);
  OutcomeShown = true;
}

void TakeOutcomeAway() {
  // exchange clears the flag and returns its old value, so a call with nothing on show leaves the
  // status picture alone.
  if (!std::exchange(OutcomeShown, false)) return;
  platform::ShowLabel(MainSkin->GetHandle(), kResultsLabelName, false);
  ShowStatus(resources::DragHintPicture());
}

void OnBatchProgress(std::size_t done) {
  ShowStatusImage(ProgressPicture(done, Batch->Total()));
}

void OnBatchFinished() {
  // Summed while the batch still holds its jobs; the reset then makes BatchRunning false.
  const BatchOutcome outcome = SumUp(Batch->Jobs());
  Batch.reset();
  for (const std::string& line : outcome.errorLines) std::fprintf(stderr, "%s\n", line.c_str());
  NotConverted = outcome.notConverted;
  platform::SetDropsAccepted(MainSkin->GetHandle(), true);

  if (outcome.notConverted.empty() && outcome.converted > 0) {
    ShowStatus(resources::DonePicture());
    platform::PostTask(
        [drop = dropNumber] {
          // The drag hint replaces the done picture only when no later drop has begun and no batch
          // runs.
          if (drop == dropNumber && !BatchRunning()) ShowStatus(resources::DragHintPicture());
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
  // A drop during a batch is ignored.
  if (BatchRunning()) return;
  ++dropNumber;
  TakeOutcomeAway();

  SetMainWindowOnTop(false);
  OutputFolder = BrowseForFolder(StartFolder(), "另存至", false, true);
  SetMainWindowOnTop(true);
  // Cancelling the browser ends the drop: there is nowhere to write to.
  if (OutputFolder.empty()) return;
  platform::WriteSetting(kLastDestinationKey, OutputFolder);
  // Example: "/out" becomes "/out/"; a folder already ending in the separator stays as it is.
  if (OutputFolder.back() != platform::kPathSeparator) OutputFolder += platform::kPathSeparator;

  // Taken away before the batch starts, so that no drop lands while it runs.
  platform::SetDropsAccepted(MainSkin->GetHandle(), false);
  Batch = std::make_unique<WindowBatch>(PlanDrop(DroppedItems(dropped), OutputFolder),
                                        WindowBatch::Calls{OnBatchProgress, OnBatchFinished});
  ShowStatusImage(ProgressPicture(0, Batch->Total()));
}

std::string BrowseForFolder(std::string_view startFolder, std::string_view title, bool includeFiles,
                            bool editBox) {
  // Kept in a global because BrowseCallback takes no argument; it returns this folder when the
  // browser asks.
  BrowseStartFolder = startFolder;
  const std::string chosen = platform::BrowseForFolder({.title = std::string(title),
                                                        .includeFiles = includeFiles,
                                                        .editBox = editBox,
                                                        .initialSelection = BrowseCallback});
  return std::string(TrimBlanks(chosen));
}

std::string BrowseCallback() {
  return BrowseStartFolder;
}

std::string StartFolder() {
  std::string folder = platform::ReadSetting(kLastDestinationKey);
  // An empty or vanished last destination falls back to the desktop; either way a separator ends
  // the result.
  if (folder.empty() || !platform::IsFolder(folder.c_str())) folder = platform::DesktopFolder();
  if (folder.back() != platform::kPathSeparator) folder += platform::kPathSeparator;
  return folder;
}

void ShowStatus(std::span<const std::uint8_t> picture) {
  StatusPicture->SetImageFromBytes(picture);
  MainSkin->Refresh();
}

void ShowStatusImage(platform::ImageHandle image) {
  StatusPicture->SetImage(image);
  MainSkin->Refresh();
}

bool BatchRunning() {
  return Batch != nullptr;
}

void StopBatch() {
  if (Batch) Batch->Stop();
}

void OnResultsClicked() {
  TakeOutcomeAway();
  platform::ShowTextList({.title = "Not converted", .lines = NotConverted});
}

}  // namespace app
