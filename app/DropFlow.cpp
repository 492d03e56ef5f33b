#include "app/DropFlow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/DroppedItems.h"
#include "app/FolderChoice.h"
#include "app/StatusPictures.h"
#include "app/StatusView.h"
#include "app/WindowObjects.h"
#include "batch/Plan.h"
#include "batch/Quote.h"
#include "platform/files/FreeMemory.h"
#include "platform/window/TextList.h"
#include "platform/window/WindowHost.h"
#include "resources/Pictures.h"

namespace app {
namespace {

using Clock = DropSession::Clock;

constexpr std::chrono::milliseconds kDoneShownFor{1500};
constexpr std::chrono::milliseconds kBusyShownFor{4000};

void ShowProgress(std::size_t done) {
  DropSession& drops = Objects().drops;
  drops.ShowingDone(done);
  ShowStatusImage(ProgressPicture(done, drops.Batch()->Total(), drops.ShowsRefused(Clock::now())));
}

void OnBatchProgress(std::size_t done) {
  ShowProgress(done);
}

// A drop whose items cannot give a single picture: its outcome at once, with nothing to ask.
bool NothingToConvert(const std::vector<std::string>& items) {
  const dropshrink::batch::Plan plan =
      dropshrink::batch::MakePlan({.paths = items, .outputFolder = {}, .dropped = true});
  return std::ranges::none_of(plan.jobs, [](const dropshrink::batch::Job& job) {
    return job.verdict == dropshrink::batch::Verdict::Pending;
  });
}

void OnBatchFinished() {
  DropSession& drops = Objects().drops;
  const DropSession::Finished finished = drops.Finish();
  platform::GiveBackFreeMemory();
  const dropshrink::batch::BatchOutcome& outcome = finished.outcome;
  for (const std::string& line : outcome.errorLines) std::fprintf(stderr, "%s\n", line.c_str());
  std::fprintf(stderr, "%s\n", finished.summary.c_str());
  const std::string sizes = finished.saved.pictures > 0 ? SavedText(finished.saved) : "";

  if (outcome.notConverted.empty() && outcome.converted > 0) {
    ShowStatusImage(DoneWithSizesPicture(sizes));
    platform::PostTask(
        // The sizes stay under the drag hint until the next drop.
        [drop = drops.Drops(), sizes] {
          if (WindowObjectsAlive() && drop == Objects().drops.Drops() && !BatchRunning()) {
            ShowStatusImage(DragHintWithSizesPicture(sizes));
          }
        },
        kDoneShownFor);
    return;
  }
  ShowOutcome(outcome.converted == 0 && outcome.found == 0
                  ? NothingToConvertPicture()
                  : NotConvertedPicture(outcome.notConverted.size(), sizes));
}

}  // namespace

void OnFilesDropped(std::string& dropped) {
  const std::vector<std::string> items = DroppedItems(dropped);
  if (DropUnderWay()) {
    RefuseDrop(items);
    return;
  }
  Objects().drops.BeginDrop();
  TakeOutcomeAway();
  // What an earlier drop did not convert is no longer news.
  platform::CloseTextList();

  // Taken now: a change in the menu holds from the next drop on.
  const dropshrink::batch::Settings settings = Objects().settings;
  std::string outputFolder;
  if (!settings.besideSource && !NothingToConvert(items)) {
    Objects().drops.ChoosingDestination(true);
    outputFolder = ChooseDestination();
    Objects().drops.ChoosingDestination(false);
    // Cancelling the browser ends the drop: there is nowhere to write to.
    if (outputFolder.empty()) return;
  }

  DropSession& drops = Objects().drops;
  drops.Start(dropshrink::batch::MakePlan({.paths = items,
                                           .outputFolder = outputFolder,
                                           .dropped = true,
                                           .keepExisting = settings.keepExisting})
                  .jobs,
              settings, WindowBatch::Calls{OnBatchProgress, OnBatchFinished});
  ShowProgress(0);
}

bool BatchRunning() {
  return WindowObjectsAlive() && Objects().drops.Running();
}

bool DropUnderWay() {
  return WindowObjectsAlive() && Objects().drops.UnderWay();
}

void RefuseDrop(const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    std::fprintf(stderr, "dropshrink: not taken, a drop is under way: %s\n",
                 dropshrink::batch::Quote(item).c_str());
  }
  // While the destination is asked for, the folder dialog is in front and says enough.
  if (!BatchRunning()) return;
  Objects().drops.RefusedUntil(Clock::now() + kBusyShownFor);
  ShowProgress(Objects().drops.ShownDone());
  platform::PostTask(
      [drop = Objects().drops.Drops()] {
        if (WindowObjectsAlive() && drop == Objects().drops.Drops() && BatchRunning() &&
            !Objects().drops.ShowsRefused(Clock::now())) {
          ShowProgress(Objects().drops.ShownDone());
        }
      },
      kBusyShownFor);
}

void StopBatch() {
  Objects().drops.Stop();
}

void OnResultsClicked() {
  TakeOutcomeAway();
  // Name and reason side by side, the folder after them and the whole path on the row's tip.
  platform::TextListRequest list{.title = "Not converted",
                                 .lines = {},
                                 .headings = {"Name", "Reason", "Folder"},
                                 .cells = {},
                                 .tips = {}};
  for (const dropshrink::batch::NotConvertedItem& item : Objects().drops.NotConverted()) {
    const std::filesystem::path source(item.source);
    list.lines.push_back(item.source + ": " + item.reason);
    list.cells.push_back({source.filename().string(), item.reason, source.parent_path().string()});
    list.tips.push_back(item.source);
  }
  platform::ShowTextList(list);
}

}  // namespace app
