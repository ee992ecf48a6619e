// Takes the X11 clipboard and never answers for it, as a hung program
// would; says "owning" once it holds it. Ends with status 3 when another
// program takes the clipboard, 0 when the X server goes.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) return 1;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
  const char name[] = "CLIPBOARD";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  if (atom == nullptr) return 1;
  xcb_set_selection_owner(connection, window, atom->atom, XCB_CURRENT_TIME);
  std::free(atom);
  xcb_flush(connection);
  std::puts("owning");
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
    const bool lost = (event->response_type & 0x7F) == XCB_SELECTION_CLEAR;
    std::free(event);
    if (lost) return 3;
  }
  return 0;
}
