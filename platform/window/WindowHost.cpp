/*
 * Keeps one process-wide Host that maps each created window to a copy of its definition, and each
 * label child and drop window to a ControlRef into that copy. It routes the window table's
 * messages to the handlers those definitions hold. Load registers the classes, creates the popup
 * and its labels and records them. HostWindowProcedure turns presses, releases, keys, menu
 * requests and drops into handler calls, and Forget erases every record of a window when it is
 * destroyed. Modal windows sit on a stack that Blocked consults, and the startup and modal loops
 * run on the current presenter until their window is gone.
 */
#include "platform/window/WindowHost.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/window/MessagePoint.h"
#include "platform/window/Presenter.h"

namespace platform {
namespace {

constexpr const char* kHostWindowClass = "HostWindow";
constexpr const char* kHostLabelClass = "HostLabel";

// A control of a loaded window: the window and the control's place in its definition.
struct ControlRef {
  WindowHandle owner = 0;
  // Indexes the owner's labels for a label entry and the owner's dropTargets for a drop-window
  // entry, in the copy kept in windows.
  std::size_t index = 0;
};

struct Host {
  std::map<WindowHandle, WindowDefinition> windows;
  std::map<WindowHandle, ControlRef> labels;
  // Drop window to the drop target that takes its files.
  std::map<WindowHandle, ControlRef> dropWindows;
  // The innermost modal window last.
  std::vector<WindowHandle> modal;
  // The window RunMessageLoop waits on; a failed startup load records 0.
  WindowHandle startup = 0;
  // Taken and cleared by RunMessageLoop.
  std::function<void()> exitRoutine;
};

Host& TheHost() {
  static Host host;
  return host;
}

// While a modal window is open, only it takes clicks and drops.
bool Blocked(WindowHandle window) {
  const Host& host = TheHost();
  // With no modal window open nothing is blocked; otherwise only the innermost modal window
  // passes.
  return !host.modal.empty() && host.modal.back() != window;
}

bool Contains(const Rect& r, Point p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The first shown label of the window that `picks`, which is given the label's child window.
template <class Pick>
const LabelDefinition* FindShownLabel(WindowHandle window, Pick picks) {
  Host& host = TheHost();
  const auto owner = host.windows.find(window);
  if (owner == host.windows.end()) return nullptr;
  // Hidden labels and children that are not labels are skipped, and the first match in child order
  // wins.
  for (WindowHandle child = GetFirstChild(window); child != 0; child = GetNextSibling(child)) {
    const auto label = host.labels.find(child);
    if (label == host.labels.end() ||
        (GetWindowStyle(child, StyleField::Style) & kStyleVisible) == 0)
      continue;
    const LabelDefinition& definition = owner->second.labels[label->second.index];
    if (picks(child, definition)) return &definition;
  }
  return nullptr;
}

// The topmost label under a point of the window. Other children, such as a picture box over the
// whole window, do not take clicks, so the labels keep theirs.
const LabelDefinition* LabelAt(WindowHandle window, Point point) {
  return FindShownLabel(window, [&](WindowHandle child, const LabelDefinition&) {
    // The label's screen rectangle is mapped back to client coordinates so it can be compared with
    // the point, which is taken as client coordinates like the label rectangles. A missing
    // rectangle has zero size and contains no point.
    const Rect screen = GetWindowRect(child).value_or(Rect{});
    const Point at = ScreenToClient(window, {screen.left, screen.top}).value_or(Point{});
    return Contains({at.x, at.y, at.x + screen.Width(), at.y + screen.Height()}, point);
  });
}

// The shown label of the window that the key clicks.
const LabelDefinition* LabelForKey(WindowHandle window, std::uintptr_t key) {
  return FindShownLabel(window, [&](WindowHandle, const LabelDefinition& definition) {
    // A key bound to several shown labels clicks only the first one found.
    return std::ranges::find(definition.keys, key) != definition.keys.end();
  });
}

void Forget(WindowHandle window) {
  Host& host = TheHost();
  host.windows.erase(window);
  // Label and drop entries index the erased definition, so they go with it. A drop entry goes when
  // the window is either its drop window or its owner.
  std::erase_if(host.labels, [&](const auto& entry) { return entry.second.owner == window; });
  std::erase_if(host.dropWindows, [&](const auto& entry) {
    return entry.first == window || entry.second.owner == window;
  });
}

void DeliverDrop(WindowHandle window, std::string& text) {
  Host& host = TheHost();
  // The handler comes from the owner's definition, which may be a different window from the one
  // dropped on.
  const auto found = host.dropWindows.find(window);
  // A drop while a handler runs (its folder dialog is open) reaches the handler too, which queues
  // it.
  if (found == host.dropWindows.end() ||
      (GetWindowStyle(window, StyleField::ExStyle) & kExStyleAcceptFiles) == 0)
    return;
  // The handler may destroy the window and with it the definition it came from.
  const auto handler =
      host.windows.at(found->second.owner).dropTargets[found->second.index].onFilesDropped;
  if (!handler) return;
  handler(text);
}

MessageResult HostWindowProcedure(WindowHandle window, Message message, WParam wParam,
                                  LParam lParam) {
  Host& host = TheHost();
  switch (message) {
    case kMessageDestroy:
      Forget(window);
      break;
    case kMessageLeftButtonDown: {
      // A press on a label does nothing, so that its release can click it. Elsewhere, with
      // dragAnywhere, the press is sent on as a non-client press on the caption, which moves the
      // window.
      if (Blocked(window) || LabelAt(window, UnpackPoint(lParam)) != nullptr) return 0;
      const auto found = host.windows.find(window);
      if (found != host.windows.end() && found->second.dragAnywhere) {
        SendMessage(window, kMessageNonClientLeftButtonDown, kHitCaption, 0);
      }
      return 0;
    }
    case kMessageLeftButtonUp: {
      if (Blocked(window)) return 0;
      const LabelDefinition* label = LabelAt(window, UnpackPoint(lParam));
      if (label == nullptr || !label->onLeftButtonUp) return 0;
      // Copied before the call, for the same reason given for the keys below.
      const auto handler = label->onLeftButtonUp;
      handler();
      return 0;
    }
    case kMessageKeyDown: {
      const auto found = host.windows.find(window);
      if (Blocked(window) || found == host.windows.end()) return 0;
      // The handlers may destroy the window and with it the definition they came from.
      if (wParam == kKeyEscape) {
        if (const auto handler = found->second.onEscape) handler();
      } else if (const LabelDefinition* label = LabelForKey(window, wParam);
                 label != nullptr && label->onLeftButtonUp) {
        const auto handler = label->onLeftButtonUp;
        handler();
      }
      return 0;
    }
    case kMessageContextMenu: {
      const auto found = host.windows.find(window);
      if (Blocked(window) || found == host.windows.end()) return 0;
      // The handler may destroy the window and with it the definition it came from.
      if (const auto handler = found->second.onContextMenu) handler(UnpackPoint(lParam));
      return 0;
    }
    case kMessageFilesDropped:
      // An lParam of 0 is ignored. Otherwise it is the std::string the message carries, which the
      // handler may change.
      if (!Blocked(window) && lParam != 0)
        DeliverDrop(window, *reinterpret_cast<std::string*>(lParam));
      return 0;
    default:
      break;
  }
  return DefaultWindowProcedure(window, message, wParam, lParam);
}

void RegisterHostClasses() {
  // Fails harmlessly from the second load on.
  RegisterWindowClass({.name = kHostWindowClass,
                       .style = 0,
                       .procedure = HostWindowProcedure,
                       .cursor = Cursor::Arrow,
                       .background = std::nullopt});
  RegisterWindowClass({.name = kHostLabelClass,
                       .style = 0,
                       .procedure = DefaultWindowProcedure,
                       .cursor = std::nullopt,
                       .background = std::nullopt});
}

WindowHandle Load(const WindowDefinition& definition) {
  RegisterHostClasses();
  // Always a visible popup without a parent, and topmost only when the definition asks.
  const WindowHandle window =
      CreateWindow({.exStyle = definition.alwaysOnTop ? kExStyleTopmost : 0u,
                    .className = kHostWindowClass,
                    .text = definition.caption,
                    .style = kStylePopup | kStyleVisible,
                    .rect = definition.rect,
                    .parent = 0});
  if (window == 0) return 0;
  Host& host = TheHost();
  // Stored before the labels are created so that their ControlRef indexes refer to this copy. A
  // label whose window could not be made is left unrecorded and takes no clicks.
  host.windows.emplace(window, definition);
  for (std::size_t i = 0; i < definition.labels.size(); ++i) {
    const LabelDefinition& label = definition.labels[i];
    const WindowHandle child =
        CreateWindow({.exStyle = kExStyleTransparent,
                      .className = kHostLabelClass,
                      .text = label.text,
                      .style = label.visible ? kStyleChild | kStyleVisible : kStyleChild,
                      .rect = label.rect,
                      .parent = window});
    if (child != 0) host.labels.emplace(child, ControlRef{window, i});
  }
  if (definition.onCreated) {
    // Copied so that it stays alive if it destroys the window.
    const auto created = definition.onCreated;
    created();
  }
  return window;
}

}  // namespace

WindowHandle LoadStartupWindow(const WindowDefinition& definition) {
  const WindowHandle window = Load(definition);
  TheHost().startup = window;
  return window;
}

void LoadModalWindow(const WindowDefinition& definition) {
  const WindowHandle window = Load(definition);
  // A window that could not be made, or that onCreated already destroyed, is never pushed and
  // blocks nothing.
  if (!IsWindow(window)) return;
  Host& host = TheHost();
  host.modal.push_back(window);
  if (Presenter* presenter = CurrentPresenter()) {
    // Nested calls stack: each pushes its window and runs until that window is gone. With no
    // presenter the window is popped again at once.
    presenter->RunUntil([window] { return !IsWindow(window); });
  }
  // Erased by value, wherever it sits in the stack, so an outer modal window closing first does
  // not leave an entry behind.
  std::erase(host.modal, window);
}

WindowHandle GetLoadedWindow(std::string_view name) {
  // The map is ordered by handle, so the latest is the one with the greatest handle among the live
  // windows of this name.
  WindowHandle latest = 0;
  for (const auto& [window, definition] : TheHost().windows) {
    if (definition.name == name) latest = window;
  }
  return latest;
}

bool RegisterDropTarget(WindowHandle owner, std::string_view targetName, WindowHandle dropWindow) {
  Host& host = TheHost();
  const auto found = host.windows.find(owner);
  // Both the owner and the drop window must be loaded windows; they may be the same window.
  if (found == host.windows.end() || !host.windows.contains(dropWindow)) return false;
  const auto& targets = found->second.dropTargets;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (targets[i].name != targetName) continue;
    // A later registration moves a drop window to another target; among targets sharing a name,
    // the first one wins.
    host.dropWindows.insert_or_assign(dropWindow, ControlRef{owner, i});
    // Drops are switched on as well, since DeliverDrop ignores windows without
    // kExStyleAcceptFiles.
    SetWindowStyle(dropWindow, StyleField::ExStyle,
                   GetWindowStyle(dropWindow, StyleField::ExStyle) | kExStyleAcceptFiles);
    return true;
  }
  return false;
}

bool ShowLabel(WindowHandle owner, std::string_view labelName, bool shown) {
  const Host& host = TheHost();
  const auto found = host.windows.find(owner);
  if (found == host.windows.end()) return false;
  for (const auto& [child, control] : host.labels) {
    // Only the first label of this name, in handle order, is changed.
    if (control.owner != owner || found->second.labels[control.index].name != labelName) continue;
    const std::uint32_t style = GetWindowStyle(child, StyleField::Style);
    SetWindowStyle(child, StyleField::Style,
                   shown ? style | kStyleVisible : style & ~kStyleVisible);
    return true;
  }
  return false;
}

bool SetDropsAccepted(WindowHandle window, bool on) {
  if (!IsWindow(window)) return false;
  const std::uint32_t style = GetWindowStyle(window, StyleField::ExStyle);
  // Switching drops off keeps the registration; DeliverDrop ignores drops until they are switched
  // on again.
  SetWindowStyle(window, StyleField::ExStyle,
                 on ? style | kExStyleAcceptFiles : style & ~kExStyleAcceptFiles);
  return true;
}

bool SetAlwaysOnTop(WindowHandle window, bool on) {
  return SetWindowTopmost(window, on);
}

bool MinimizeWindow(WindowHandle window) {
  if (!IsWindow(window)) return false;
  // Minimising and restoring only toggle kStyleMinimized.
  SetWindowStyle(window, StyleField::Style,
                 GetWindowStyle(window, StyleField::Style) | kStyleMinimized);
  return true;
}

std::optional<Rect> ScreenAreaOf(WindowHandle window) {
  const Presenter* presenter = CurrentPresenter();
  if (presenter == nullptr || !IsWindow(window)) return std::nullopt;
  return presenter->ScreenArea(window);
}

bool RestoreWindow(WindowHandle window) {
  if (!IsWindow(window)) return false;
  SetWindowStyle(window, StyleField::Style,
                 GetWindowStyle(window, StyleField::Style) & ~kStyleMinimized);
  return true;
}

void SetExitRoutine(std::function<void()> routine) {
  TheHost().exitRoutine = std::move(routine);
}

void RunMessageLoop() {
  Host& host = TheHost();
  const WindowHandle startup = host.startup;
  if (Presenter* presenter = CurrentPresenter(); presenter != nullptr && IsWindow(startup)) {
    presenter->RunUntil([startup] { return !IsWindow(startup); });
  }
  // Emptied before it runs, so a second call of RunMessageLoop does not run the routine again.
  if (auto routine = std::exchange(host.exitRoutine, nullptr)) routine();
}

void PostTask(std::function<void()> task, std::chrono::milliseconds delay) {
  // With no presenter the task is dropped.
  if (Presenter* presenter = CurrentPresenter()) presenter->Post(std::move(task), delay);
}

BackgroundWork::BackgroundWork() {
  // Each object reports one begin and one end, each to whichever presenter is current at that
  // moment.
  if (Presenter* presenter = CurrentPresenter()) presenter->BackgroundWorkBegins();
}

BackgroundWork::~BackgroundWork() {
  if (Presenter* presenter = CurrentPresenter()) presenter->BackgroundWorkEnds();
}

}  // namespace platform
