/*
 * Puts pictures into MainWindow's status picture and refreshes the skin at once. ShowOutcome also
 * shows the results label and tells the drop session an outcome is up. TakeOutcomeAway undoes this
 * only when the session reports that an outcome was on show.
 */
#include "app/StatusView.h"

#include "app/MainWindow.h"
#include "app/SavedSizes.h"
#include "app/StatusPictures.h"
#include "app/WindowObjects.h"
#include "platform/window/WindowHost.h"
#include "resources/Pictures.h"

namespace app {

void ShowStatus(std::span<const std::uint8_t> picture) {
  Objects().statusPicture.SetImageFromBytes(picture);
  Objects().mainSkin.Refresh();
}

void ShowStatusImage(platform::ImageHandle image) {
  Objects().statusPicture.SetImage(image);
  Objects().mainSkin.Refresh();
}

void ShowOutcome(platform::ImageHandle picture) {
  ShowStatusImage(picture);
  platform::ShowLabel(Objects().mainSkin.GetHandle(), kResultsLabelName, true);
  Objects().drops.OutcomeShown();
}

void TakeOutcomeAway() {
  // Does nothing unless the session says an outcome was on show, so a call without one leaves the
  // current picture.
  if (!Objects().drops.TakeOutcomeAway()) return;
  platform::ShowLabel(Objects().mainSkin.GetHandle(), kResultsLabelName, false);
  // What the drop saved stays under the drag hint, as after "All Done!".
  if (const SavedSizes& saved = Objects().drops.Saved(); saved.pictures > 0) {
    ShowStatusImage(DragHintWithSizesPicture(SavedText(saved)));
  } else {
    ShowStatus(resources::DragHintPicture());
  }
}

}  // namespace app
