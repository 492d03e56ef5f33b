#pragma once

#include <string>
#include <vector>

#include "platform/window/ServiceBinding.h"

namespace platform {

struct TextListRequest {
  std::string title;
  // One entry a line: what copying the entry gives.
  std::vector<std::string> lines;
  // When given, each entry shows as a row of cells under these headings, one row per line, with
  // its tip where the pointer rests on it.
  std::vector<std::string> headings;
  std::vector<std::vector<std::string>> cells;
  std::vector<std::string> tips;
};

// Shows lines of text in a window of their own that the user can resize, select and copy from
// (the lines of the entries selected), and close (Escape or its close button). Returns at once; the
// program goes on meanwhile. A new list takes the place of one still open.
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
