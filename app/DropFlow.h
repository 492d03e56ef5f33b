#pragma once

#include <string>
#include <vector>

// What happens between a drop on MainWindow and the window being ready for the next one.
namespace app {

// The got-file handler: one path alone, or every path followed by a NUL. The items are taken at
// once; they are dropped now when no drop is under way, else once it has ended.
void OnFilesDropped(std::string& dropped);
// The items of one drop, which wait for the drop under way, or for StartWaiting; a running batch's
// progress shows how many wait.
void TakeItems(std::vector<std::string> items);
// When no drop is under way, the waiting drops are converted together, in one batch with the
// settings of this moment: asks for the destination, then starts the batch and returns.
void StartWaiting();

// True from the folder's choice to the batch's end; false once the exit routine has run.
bool BatchRunning();
// True from a drop until its batch has ended: further items wait meanwhile.
bool DropUnderWay();
// Escape or X during a batch: no further picture is started and the waiting items are let go,
// counted as not started; the pictures in flight finish (before the program ends, for X).
void StopBatch();
// A click on the outcome of a batch that did not convert everything: the list of what was not
// converted, and why.
void OnResultsClicked();

}  // namespace app
