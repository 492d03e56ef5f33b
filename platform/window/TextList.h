#pragma once

#include <string>
#include <vector>

#include "platform/window/ServiceBinding.h"

namespace platform {

struct TextListRequest {
  std::string title;
  // One entry a line.
  std::vector<std::string> lines;
};

// Shows lines of text in a window of their own that the user can resize, select and copy from,
// and close (Escape or its close button). Returns at once; the program goes on meanwhile. A new
// list takes the place of one still open.
class TextListViewer {
 public:
  virtual ~TextListViewer() = default;
  virtual void Show(const TextListRequest& request) = 0;
  // Closes the list still open, if any.
  virtual void Close() = 0;
};

using TextListViewerBinding = ServiceBinding<TextListViewer>;

// Does nothing when no viewer is bound.
inline void ShowTextList(const TextListRequest& request) {
  if (TextListViewer* viewer = TextListViewerBinding::Current()) viewer->Show(request);
}

inline void CloseTextList() {
  if (TextListViewer* viewer = TextListViewerBinding::Current()) viewer->Close();
}

}  // namespace platform
