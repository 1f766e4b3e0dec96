// pennaro_close_request WINDOW_ID: sends the window the WM_DELETE_WINDOW message of the
// WM_PROTOCOLS protocol, which is what a window manager sends when its close button is pressed.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// only_if_exists is 0, so the atom is created when missing; the call blocks for the reply, which
// is malloc-allocated and so released with free.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  xcb_atom_t value = reply->atom;
  std::free(reply);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
    return 2;
  }
  // Base 0 takes decimal, 0x-prefixed hex or octal ids; text that is not a number gives window 0.
  auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = atom(connection, "WM_PROTOCOLS");
  message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  // With propagation off and an empty event mask, the X server delivers the event to the client
  // that created the window.
  xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  // xcb_flush returns a positive value on success; anything else gives exit status 1.
  int status = xcb_flush(connection) > 0 ? 0 : 1;
  xcb_disconnect(connection);
  return status;
}
