#pragma once

#include <string>
#include <vector>

// What happens between a drop on MainWindow and the window being ready for the next one.
namespace app {

// The got-file handler: one path alone, or every path followed by "\r\n". Asks for the
// destination, then starts the drop's batch and returns; the batch's end shows the outcome.
void OnFilesDropped(std::string& dropped);

// True from the folder's choice to the batch's end; false once the exit routine has run.
bool BatchRunning();
// True from a drop until its batch has ended: a further drop is refused meanwhile.
bool DropUnderWay();
// A drop, or paths handed over, while one is under way: the window and standard error say that
// the items were not taken.
void RefuseDrop(const std::vector<std::string>& items);
// X during a batch: no further picture is started; the ones in flight finish before the program
// ends.
void StopBatch();
// A click on the outcome of a batch that did not convert everything: the list of what was not
// converted, and why.
void OnResultsClicked();

}  // namespace app
