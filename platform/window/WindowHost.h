#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/Geometry.h"
#include "platform/window/WindowTable.h"

// The window host: windows and their controls defined as data, their events raised to the
// program's handlers, modal windows, the message loop and the exit routine. Windows live in the
// window table and are shown by the current presenter.
namespace platform {

// A click area that draws nothing.
struct LabelDefinition {
  std::string name;
  std::string text;
  // In the window's client coordinates.
  Rect rect;
  std::function<void()> onLeftButtonUp;
  // A hidden label takes no clicks: presses there move the window as elsewhere.
  bool visible = true;
  // Keys (kKey...) that click the label while it is shown and its window has the keyboard.
  std::vector<std::uintptr_t> keys = {};
};

// Takes files dropped on the window it is registered with; it has no window of its own.
struct DropTargetDefinition {
  std::string name;
  std::string text;
  // Where the component sits in the design; it takes nothing there.
  Rect rect;
  std::function<void(std::string& dropped)> onFilesDropped;
};

struct WindowDefinition {
  std::string name;
  // Screen coordinates.
  Rect rect;
  std::string caption;
  bool alwaysOnTop = false;
  // A left press on the window itself, not on a label, moves the window.
  bool dragAnywhere = false;
  std::function<void()> onCreated;
  std::vector<LabelDefinition> labels;
  std::vector<DropTargetDefinition> dropTargets;
  // Escape pressed while the window has the keyboard.
  std::function<void()> onEscape = nullptr;
  // The user asked for the window's menu, to open at this point of the screen.
  std::function<void(Point screen)> onContextMenu = nullptr;
};

// Creates the window with its controls and raises its created event. The message loop runs
// until this window is gone. 0 when the window could not be made.
WindowHandle LoadStartupWindow(const WindowDefinition& definition);
// Creates the window, raises its created event and runs the message loop until the window is
// gone. Meanwhile every other window takes no clicks and no drops.
void LoadModalWindow(const WindowDefinition& definition);
// The live window loaded from the definition of this name, the latest one; 0 when none.
WindowHandle GetLoadedWindow(std::string_view name);

// From now on files dropped on dropWindow go to the owner's drop target of that name.
bool RegisterDropTarget(WindowHandle owner, std::string_view targetName, WindowHandle dropWindow);

// Shows or hides the label of this name on the loaded window.
bool ShowLabel(WindowHandle owner, std::string_view labelName, bool shown);
// While off, files dragged over the window are answered "not accepted".
bool SetDropsAccepted(WindowHandle window, bool on);

bool SetAlwaysOnTop(WindowHandle window, bool on);
bool MinimizeWindow(WindowHandle window);
// The part of the screen the window is on that windows may take; none where it is not known.
std::optional<Rect> ScreenAreaOf(WindowHandle window);
// Back from minimised; a window that is not minimised stays as it is.
bool RestoreWindow(WindowHandle window);

// Called once, when the message loop has ended.
void SetExitRoutine(std::function<void()> routine);
// Runs until the start-up window is gone, then calls the exit routine.
void RunMessageLoop();
// From any thread: the task runs on the user-interface thread, in its event loop, after the delay.
void PostTask(std::function<void()> task, std::chrono::milliseconds delay = {});

// Work running beside the event loop, which posts its end to the loop, for as long as this
// lives. Made and destroyed on the user-interface thread.
class BackgroundWork {
 public:
  BackgroundWork();
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
};

}  // namespace platform
