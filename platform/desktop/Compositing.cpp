/*
 * Tells whether a compositing manager runs on a window's X screen, by three round trips to the
 * server. The window's geometry gives its root, the root's place among the setup's screens gives
 * the screen number, and that number names the _NET_WM_CM_S selection whose owner is asked for; an
 * owner means a compositor runs. With no X connection or no matching screen the answer is true.
 */
#include "platform/desktop/Compositing.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace platform {
namespace {

// xcb hands back each reply in memory the caller must free, so every reply is held in one of these
// and freed when it leaves scope.
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_connection_t* Connection() {
  if (qGuiApp == nullptr) return nullptr;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // Qt's offscreen platform offers the interface too, with no connection behind it.
  return x11 == nullptr ? nullptr : x11->connection();
}

// The number of the X screen whose root the window is on.
std::optional<int> ScreenOf(xcb_connection_t* connection, xcb_window_t window) {
  const ReplyPointer<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
      &std::free);
  if (geometry == nullptr) return std::nullopt;
  int number = 0;
  for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem != 0;
       xcb_screen_next(&screen), ++number) {
    // Screens count from 0 in the setup's order, so a window on the second root gets 1 and the
    // selection _NET_WM_CM_S1.
    if (screen.data->root == geometry->root) return number;
  }
  return std::nullopt;
}

// What a compositing manager owns while it runs on the screen.
xcb_atom_t CompositorSelection(xcb_connection_t* connection, int screen) {
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  // An only_if_exists of 0 makes the server create the atom when no client has named it yet;
  // XCB_ATOM_NONE comes only from a failed reply, and CompositorRuns then answers false.
  const ReplyPointer<xcb_intern_atom_reply_t> atom(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
          nullptr),
      &std::free);
  return atom == nullptr ? xcb_atom_t{XCB_ATOM_NONE} : atom->atom;
}

}  // namespace

bool CompositorRuns(WId window) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return true;
  const std::optional<int> screen = ScreenOf(connection, static_cast<xcb_window_t>(window));
  if (!screen) return true;
  const xcb_atom_t selection = CompositorSelection(connection, *screen);
  if (selection == XCB_ATOM_NONE) return false;
  const ReplyPointer<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection),
                                    nullptr),
      &std::free);
  return owner != nullptr && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace platform
