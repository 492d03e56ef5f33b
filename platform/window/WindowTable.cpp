/*
 * Keeps every window of the process as a record in one function-static table built on first use,
 * keyed by handles from a HandleTable, together with the registered classes, the capture window
 * and the destroy hooks. Creation links a child at the back of its parent's children list.
 * Destruction sends the destroy message, runs the hooks, destroys the children, then unlinks and
 * removes the record. Rectangles are stored relative to the parent, so screen positions come from
 * summing rectangles up the parent chain. Changes that affect appearance are passed to the current
 * presenter when there is one.
 */
#include "platform/window/WindowTable.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/window/HandleTable.h"
#include "platform/window/Presenter.h"

namespace platform {
namespace {

// One row of the table; parent and children are changed only by CreateWindow and DestroyWindow,
// which keep the two sides of each link in step.
struct WindowRecord {
  std::string className;
  std::string text;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  // Relative to the parent's client area; screen coordinates for a top-level window.
  Rect rect;
  WindowHandle parent = 0;
  // Top of the z-order first.
  std::vector<WindowHandle> children;
  // The transparent comparator lets lookups take a string_view without building a std::string.
  std::map<std::string, PropertyValue, std::less<>> properties;
  // Bounding box of every area invalidated since the last ValidateWindow; an empty optional means
  // nothing waits to be repainted.
  std::optional<Rect> updateRect;
  WindowProcedure procedure = nullptr;
  // Copied from the topmost extended style at creation; SetWindowStyle never touches it
  // afterwards.
  bool topmost = false;
  // Set once destruction starts, so a nested DestroyWindow for the same window, from its procedure
  // or a hook, returns false instead of running again.
  bool destroying = false;
};

// Both built-in classes use DefaultWindowProcedure and have no cursor or background, so they exist
// before any RegisterWindowClass call.
std::map<std::string, WindowClass, std::less<>> BuiltInClasses() {
  std::map<std::string, WindowClass, std::less<>> classes;
  for (const char* name : {kStaticClass, kToolTipClass}) {
    classes.emplace(name, WindowClass{.name = name,
                                      .style = 0,
                                      .procedure = DefaultWindowProcedure,
                                      .cursor = std::nullopt,
                                      .background = std::nullopt});
  }
  return classes;
}

struct Table {
  HandleTable<WindowRecord> windows;
  // Because the built-in classes are already present, registering a class under one of their names
  // fails as a duplicate.
  std::map<std::string, WindowClass, std::less<>> classes = BuiltInClasses();
  WindowHandle capture = 0;
  std::vector<DestroyHook> destroyHooks;
};

Table& TheTable() {
  static Table table;
  return table;
}

WindowRecord* Find(WindowHandle window) {
  return TheTable().windows.Find(window);
}

// Where the window's client area starts on screen.
Point ClientOrigin(WindowHandle window) {
  // Adds the left and top of the window and of each parent above it: a window at (5,5) inside a
  // top-level window at (100,200) gives (105,205). An unknown handle gives (0,0).
  Point origin;
  for (const WindowRecord* record = Find(window); record != nullptr;
       record = Find(record->parent)) {
    origin.x += record->rect.left;
    origin.y += record->rect.top;
  }
  return origin;
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // An overlap with no width or no height collapses to the empty Rect{}; for example {0,0,100,50}
  // with {80,40,200,90} gives {80,40,100,50}, while {0,0,10,10} with {10,0,20,10} touch only at an
  // edge and give Rect{}.
  if (r.right <= r.left || r.bottom <= r.top) return Rect{};
  return r;
}

// Bounding box, so two separate areas also cover the gap between them.
Rect Union(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

void TellPresenterChanged(WindowHandle window) {
  if (Presenter* presenter = CurrentPresenter()) presenter->WindowChanged(window);
}

}  // namespace

bool RegisterWindowClass(const WindowClass& windowClass) {
  if (windowClass.name.empty() || windowClass.procedure == nullptr) return false;
  // emplace leaves an existing class untouched and reports false, so the first registration of a
  // name wins.
  return TheTable().classes.emplace(windowClass.name, windowClass).second;
}

std::optional<WindowClass> GetClassInfo(std::string_view name) {
  const auto& classes = TheTable().classes;
  const auto found = classes.find(name);
  if (found == classes.end()) return std::nullopt;
  return found->second;
}

WindowHandle CreateWindow(const WindowCreation& creation) {
  const auto windowClass = GetClassInfo(creation.className);
  if (!windowClass) return 0;
  if (creation.parent != 0 && !IsWindow(creation.parent)) return 0;
  // Only a window with the child style must have a parent; other windows may have one or not.
  if ((creation.style & kStyleChild) != 0 && creation.parent == 0) return 0;

  WindowRecord record;
  record.className = windowClass->name;
  record.text = creation.text;
  record.style = creation.style;
  record.exStyle = creation.exStyle;
  record.rect = creation.rect;
  // A rectangle given inverted is flattened, e.g. {10,10,5,30} becomes {10,10,10,30}, so Width and
  // Height never come out negative.
  record.rect.right = std::max(record.rect.right, record.rect.left);
  record.rect.bottom = std::max(record.rect.bottom, record.rect.top);
  record.parent = creation.parent;
  record.topmost = (creation.exStyle & kExStyleTopmost) != 0;
  // The class procedure is copied into the record here, and SendMessage calls this copy.
  record.procedure = windowClass->procedure;
  const WindowHandle window = TheTable().windows.Add(std::move(record));
  // Pushed to the back, which is the bottom of the z-order because the front is the top; a window
  // created without a parent is linked nowhere.
  if (WindowRecord* parent = Find(creation.parent)) parent->children.push_back(window);
  return window;
}

bool DestroyWindow(WindowHandle window) {
  WindowRecord* record = Find(window);
  if (record == nullptr || record->destroying) return false;
  record->destroying = true;
  // The destroy message goes first, while the record, its children and its properties are all
  // still present.
  SendMessage(window, kMessageDestroy, 0, 0);
  for (const DestroyHook hook : TheTable().destroyHooks) hook(window);

  // The procedure may have changed the table; look everything up again.
  const std::vector<WindowHandle> children = Find(window)->children;
  // Children are destroyed depth first, each getting its destroy message after its parent has had
  // its own.
  for (const WindowHandle child : children) DestroyWindow(child);

  const WindowHandle parent = Find(window)->parent;
  // Unlinked before removal, so GetFirstChild and GetNextSibling stop returning the dead handle.
  if (WindowRecord* parentRecord = Find(parent)) std::erase(parentRecord->children, window);
  TheTable().windows.Remove(window);
  // Capture is dropped so GetCapture does not return a destroyed handle.
  if (TheTable().capture == window) TheTable().capture = 0;
  if (Presenter* presenter = CurrentPresenter()) presenter->WindowDestroyed(window);
  return true;
}

void AddDestroyHook(DestroyHook hook) {
  std::vector<DestroyHook>& hooks = TheTable().destroyHooks;
  // Null hooks are ignored and duplicates are found by comparing function pointers, so a hook
  // added twice runs once.
  if (hook != nullptr && std::ranges::find(hooks, hook) == hooks.end()) hooks.push_back(hook);
}

bool IsWindow(WindowHandle window) {
  return Find(window) != nullptr;
}

WindowHandle FindWindow(std::string_view className) {
  WindowHandle oldest = 0;
  TheTable().windows.ForEach([&](WindowHandle window, const WindowRecord& record) {
    // Only top-level windows count, and among those of the class the smallest handle value wins,
    // taken as the oldest.
    if (record.parent == 0 && record.className == className && (oldest == 0 || window < oldest)) {
      oldest = window;
    }
  });
  return oldest;
}

WindowHandle GetParent(WindowHandle window) {
  const WindowRecord* record = Find(window);
  return record == nullptr ? 0 : record->parent;
}

WindowHandle GetFirstChild(WindowHandle window) {
  const WindowRecord* record = Find(window);
  return record == nullptr || record->children.empty() ? 0 : record->children.front();
}

WindowHandle GetNextSibling(WindowHandle window) {
  // A window without a parent record has no siblings, so 0 is returned.
  const WindowRecord* parent = Find(GetParent(window));
  if (parent == nullptr) return 0;
  const auto& siblings = parent->children;
  const auto at = std::find(siblings.begin(), siblings.end(), window);
  // The next entry down the z-order; 0 at the bottom, or when the window is not in its parent's
  // list.
  return at == siblings.end() || at + 1 == siblings.end() ? 0 : *(at + 1);
}

std::uint32_t GetWindowStyle(WindowHandle window, StyleField field) {
  const WindowRecord* record = Find(window);
  if (record == nullptr) return 0;
  return field == StyleField::Style ? record->style : record->exStyle;
}

std::uint32_t SetWindowStyle(WindowHandle window, StyleField field, std::uint32_t value) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return 0;
  // A reference into the record, so one assignment serves either field.
  std::uint32_t& slot = field == StyleField::Style ? record->style : record->exStyle;
  const std::uint32_t previous = slot;
  slot = value;
  // Sent after the new value is stored, so the procedure already sees it; wParam says which field
  // changed and lParam holds the new value.
  SendMessage(window, kMessageStyleChanged, static_cast<WParam>(field), value);
  TellPresenterChanged(window);
  return previous;
}

std::string GetClassName(WindowHandle window) {
  const WindowRecord* record = Find(window);
  return record == nullptr ? std::string() : record->className;
}

std::string GetWindowText(WindowHandle window) {
  const WindowRecord* record = Find(window);
  return record == nullptr ? std::string() : record->text;
}

bool SetWindowText(WindowHandle window, std::string_view text) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return false;
  record->text = text;
  TellPresenterChanged(window);
  return true;
}

std::optional<Rect> GetWindowRect(WindowHandle window) {
  const WindowRecord* record = Find(window);
  if (record == nullptr) return std::nullopt;
  // Shifting by the parent's client origin turns parent-relative coordinates into screen ones: a
  // child {5,5,25,15} in a parent at (100,200) gives {105,205,125,215}.
  const Point origin = ClientOrigin(record->parent);
  const Rect& r = record->rect;
  return Rect{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
}

std::optional<Rect> GetClientRect(WindowHandle window) {
  const WindowRecord* record = Find(window);
  if (record == nullptr) return std::nullopt;
  return Rect{0, 0, record->rect.Width(), record->rect.Height()};
}

std::optional<Point> ScreenToClient(WindowHandle window, Point point) {
  if (!IsWindow(window)) return std::nullopt;
  const Point origin = ClientOrigin(window);
  // Subtracts the window's own client origin: (110,210) for a window whose client area starts at
  // (105,205) gives (5,5).
  return Point{point.x - origin.x, point.y - origin.y};
}

bool SetWindowPosition(WindowHandle window, int left, int top, int width, int height,
                       std::uint32_t flags) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return false;
  Rect& r = record->rect;
  // Size is applied first against the old corner, then the move keeps the new width and height.
  // With rect {10,20,110,70}, width 50, height -5, left 0, top 0 and no flags, sizing gives
  // {10,20,60,20} and moving gives {0,0,50,0}.
  if ((flags & kPositionNoSize) == 0) {
    r.right = r.left + std::max(width, 0);
    r.bottom = r.top + std::max(height, 0);
  }
  if ((flags & kPositionNoMove) == 0) {
    r = Rect{left, top, left + r.Width(), top + r.Height()};
  }
  // Invalidates the whole new client area; a window sized to zero width adds nothing to its update
  // rect.
  if ((flags & kPositionNoRedraw) == 0) InvalidateRect(window, std::nullopt, true);
  TellPresenterChanged(window);
  return true;
}

bool SetWindowTopmost(WindowHandle window, bool topmost) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return false;
  record->topmost = topmost;
  TellPresenterChanged(window);
  return true;
}

bool IsWindowTopmost(WindowHandle window) {
  const WindowRecord* record = Find(window);
  return record != nullptr && record->topmost;
}

std::vector<WindowHandle> TopLevelWindows() {
  std::vector<WindowHandle> windows;
  TheTable().windows.ForEach([&](WindowHandle window, const WindowRecord& record) {
    if (record.parent == 0) windows.push_back(window);
  });
  // Sorted by handle value, so the order does not depend on how ForEach walks the table.
  std::ranges::sort(windows);
  return windows;
}

bool InvalidateRect(WindowHandle window, std::optional<Rect> area, [[maybe_unused]] bool erase) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return false;
  const Rect client{0, 0, record->rect.Width(), record->rect.Height()};
  // The area is clipped to the client rectangle: {90,40,120,60} on a 100x50 window leaves
  // {90,40,100,50}. The erase flag has no effect.
  const Rect invalid = Intersect(area.value_or(client), client);
  // No overlap leaves the update rect as it was; otherwise areas merge by bounding box, so a
  // pending {0,0,10,10} plus {90,40,100,50} gives {0,0,100,50}.
  if (invalid.Width() > 0) {
    record->updateRect = record->updateRect ? Union(*record->updateRect, invalid) : invalid;
  }
  return true;
}

std::optional<Rect> GetUpdateRect(WindowHandle window) {
  const WindowRecord* record = Find(window);
  return record == nullptr ? std::nullopt : record->updateRect;
}

bool ValidateWindow(WindowHandle window) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return false;
  // Clears the whole pending area at once; there is no partial validation.
  record->updateRect.reset();
  return true;
}

bool SetProperty(WindowHandle window, std::string_view name, PropertyValue value) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return false;
  record->properties.insert_or_assign(std::string(name), value);
  return true;
}

PropertyValue GetProperty(WindowHandle window, std::string_view name) {
  const WindowRecord* record = Find(window);
  if (record == nullptr) return 0;
  const auto found = record->properties.find(name);
  // An absent property and a stored 0 both read as 0.
  return found == record->properties.end() ? 0 : found->second;
}

PropertyValue RemoveProperty(WindowHandle window, std::string_view name) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return 0;
  const auto found = record->properties.find(name);
  // The removed value is returned; 0 when there was nothing to remove.
  if (found == record->properties.end()) return 0;
  const PropertyValue value = found->second;
  record->properties.erase(found);
  return value;
}

MessageResult SendMessage(WindowHandle window, Message message, WParam wParam, LParam lParam) {
  const WindowRecord* record = Find(window);
  if (record == nullptr) return 0;
  // 0 for an unknown window, without calling any procedure.
  return record->procedure(window, message, wParam, lParam);
}

MessageResult DefaultWindowProcedure(WindowHandle window, Message message, WParam wParam,
                                     [[maybe_unused]] LParam lParam) {
  // Only a left-button press on the caption does anything, and it asks the presenter to start a
  // system move; every message returns 0.
  if (message == kMessageNonClientLeftButtonDown && wParam == kHitCaption) {
    if (Presenter* presenter = CurrentPresenter(); presenter != nullptr && IsWindow(window)) {
      presenter->BeginSystemMove(window);
    }
  }
  return 0;
}

WindowHandle SetCapture(WindowHandle window) {
  if (!IsWindow(window)) return 0;
  // Returns the previous capture; an unknown window leaves capture as it was and gives 0.
  return std::exchange(TheTable().capture, window);
}

bool ReleaseCapture() {
  // Succeeds even when nothing held the capture.
  TheTable().capture = 0;
  return true;
}

WindowHandle GetCapture() {
  return TheTable().capture;
}

}  // namespace platform
