// x11_state_watch: listens on the root window as a window manager would, and prints every request
// to change a window's _NET_WM_STATE, one a line, at once: "<window> <add|remove|toggle> <state>".
// On an X server without a window manager these requests reach no one else, so this is how a test
// sees whether the program asks for always-on-top. Prints "watching" once it listens; ends with
// the X server.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

template <typename T>
using Owned = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Intern(xcb_connection_t* connection, const std::string& name) {
  const Owned<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
          nullptr),
      &std::free);
  return reply == nullptr ? xcb_atom_t{XCB_ATOM_NONE} : reply->atom;
}

std::string NameOf(xcb_connection_t* connection, xcb_atom_t atom) {
  const Owned<xcb_get_atom_name_reply_t> reply(
      xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr),
      &std::free);
  if (reply == nullptr) return "?";
  return std::string(xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

const char* ActionName(std::uint32_t action) {
  switch (action) {
    case 0:
      return "remove";
    case 1:
      return "add";
    default:
      return "toggle";
  }
}

}  // namespace

int main() {
  int screenNumber = 0;
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
      xcb_connect(nullptr, &screenNumber), &xcb_disconnect);
  if (xcb_connection_has_error(connection.get()) != 0) {
    std::fprintf(stderr, "x11_state_watch: no X server\n");
    return 1;
  }
  xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
  for (int i = 0; i < screenNumber && screen.rem != 0; ++i) xcb_screen_next(&screen);
  if (screen.rem == 0) return 1;

  // The program sends its requests to the root for those who listen to its structure.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection.get(), screen.data->root, XCB_CW_EVENT_MASK, &mask);
  const xcb_atom_t state = Intern(connection.get(), "_NET_WM_STATE");
  std::printf("watching\n");
  std::fflush(stdout);

  while (true) {
    const Owned<xcb_generic_event_t> event(xcb_wait_for_event(connection.get()), &std::free);
    if (event == nullptr) return 0;
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) continue;
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
    if (message->type != state || message->format != 32) continue;
    std::printf("%u %s %s\n", message->window, ActionName(message->data.data32[0]),
                NameOf(connection.get(), message->data.data32[1]).c_str());
    std::fflush(stdout);
  }
}
