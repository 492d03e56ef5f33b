#include "app/StatusView.h"

#include "app/MainWindow.h"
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
  if (!Objects().drops.TakeOutcomeAway()) return;
  platform::ShowLabel(Objects().mainSkin.GetHandle(), kResultsLabelName, false);
  ShowStatus(resources::DragHintPicture());
}

}  // namespace app
