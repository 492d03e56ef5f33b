#include "app/DropFlow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/DroppedItems.h"
#include "app/FolderChoice.h"
#include "app/StatusPictures.h"
#include "app/StatusView.h"
#include "app/WindowObjects.h"
#include "batch/Plan.h"
#include "platform/files/FreeMemory.h"
#include "platform/window/TextList.h"
#include "platform/window/WindowHost.h"
#include "resources/Pictures.h"

namespace app {
namespace {

constexpr std::chrono::milliseconds kDoneShownFor{1500};

void ShowProgress(std::size_t done) {
  DropSession& drops = Objects().drops;
  drops.ShowingDone(done);
  ShowStatusImage(ProgressPicture(done, drops.Batch()->Total(), drops.Waiting()));
}

void OnBatchProgress(std::size_t done) {
  ShowProgress(done);
}

using Drops = std::vector<std::vector<std::string>>;

// The jobs of the drops, each planned as a drop of its own, in order, into one batch.
std::vector<dropshrink::batch::Job> PlanDrops(const Drops& drops, const std::string& outputFolder,
                                              const dropshrink::batch::Settings& settings) {
  std::vector<dropshrink::batch::Job> jobs;
  for (const std::vector<std::string>& items : drops) {
    std::vector<dropshrink::batch::Job> planned =
        dropshrink::batch::MakePlan({.paths = items,
                                     .outputFolder = outputFolder,
                                     .format = settings.conversion.format,
                                     .dropped = true,
                                     .keepExisting = settings.keepExisting})
            .jobs;
    jobs.insert(jobs.end(), std::make_move_iterator(planned.begin()),
                std::make_move_iterator(planned.end()));
  }
  return jobs;
}

// Drops whose items cannot give a single picture: their outcome at once, with nothing to ask.
bool NothingToConvert(const Drops& drops) {
  return std::ranges::none_of(PlanDrops(drops, {}, {}), [](const dropshrink::batch::Job& job) {
    return job.verdict == dropshrink::batch::Verdict::Pending;
  });
}

// Items that came during a drop are dropped together once it has ended, as a drop of their own
// with the settings of that moment. Posted, so that the ended drop's outcome is on show first.
void StartWaitingLater() {
  if (Objects().drops.Waiting() > 0) platform::PostTask(StartWaiting);
}

void ShowFinished(const DropSession::Finished& finished) {
  const DropSession& drops = Objects().drops;
  const dropshrink::batch::BatchOutcome& outcome = finished.outcome;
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

void OnBatchFinished() {
  StartWaitingLater();
  const DropSession::Finished finished = Objects().drops.Finish();
  platform::GiveBackFreeMemory();
  for (const std::string& line : finished.errorLines) std::fprintf(stderr, "%s\n", line.c_str());
  std::fprintf(stderr, "%s\n", finished.summary.c_str());
  ShowFinished(finished);
}

void StartDrop(const Drops& drops) {
  Objects().drops.BeginDrop();
  TakeOutcomeAway();
  // What an earlier drop did not convert is no longer news.
  platform::CloseTextList();

  // Taken now: a change in the menu holds from the next drop on.
  const dropshrink::batch::Settings settings = Objects().settings;
  std::string outputFolder;
  if (!settings.besideSource && !NothingToConvert(drops)) {
    Objects().drops.ChoosingDestination(true);
    outputFolder = ChooseDestination();
    Objects().drops.ChoosingDestination(false);
    // Cancelling the browser ends the drop: there is nowhere to write to. What came meanwhile
    // is a drop of its own, which asks again.
    if (outputFolder.empty()) {
      StartWaitingLater();
      if (const auto earlier = Objects().drops.EndWithoutBatch()) ShowFinished(*earlier);
      return;
    }
  }

  Objects().drops.Start(PlanDrops(drops, outputFolder, settings), settings,
                        WindowBatch::Calls{OnBatchProgress, OnBatchFinished});
  ShowProgress(0);
}

}  // namespace

void OnFilesDropped(std::string& dropped) {
  TakeItems(DroppedItems(dropped));
  StartWaiting();
}

void TakeItems(std::vector<std::string> items) {
  DropSession& drops = Objects().drops;
  drops.Wait(std::move(items));
  if (drops.Running()) ShowProgress(drops.ShownDone());
}

void StartWaiting() {
  if (!WindowObjectsAlive() || DropUnderWay() || Objects().drops.Waiting() == 0) return;
  StartDrop(Objects().drops.TakeWaiting());
}

bool BatchRunning() {
  return WindowObjectsAlive() && Objects().drops.Running();
}

bool DropUnderWay() {
  return WindowObjectsAlive() && Objects().drops.UnderWay();
}

void StopBatch() {
  DropSession& drops = Objects().drops;
  if (!drops.Running()) return;
  if (const std::size_t waiting = drops.Waiting(); waiting > 0) {
    std::fprintf(stderr, "dropshrink: stopped; %zu waiting item(s) not started\n", waiting);
  }
  drops.Stop();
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
