// Starts a program and prints the milliseconds until the X server maps a window of it, then ends
// the program. The map is seen as an event, not by polling, so the figure is as exact as the
// server's own order of events allows.
//
// Usage: window_mapped PROGRAM [ARGUMENTS...]   (in the directory and on the $DISPLAY wanted)

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
          nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<pid_t> PidOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom) {
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(
          connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
          nullptr),
      &std::free);
  if (!reply || xcb_get_property_value_length(reply.get()) != 4) return std::nullopt;
  return static_cast<pid_t>(
      *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())));
}

bool IsViewable(xcb_connection_t* connection, xcb_window_t window) {
  Reply<xcb_get_window_attributes_reply_t> reply(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                      nullptr),
      &std::free);
  return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_mapped PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "window_mapped: cannot open the display\n");
    return 2;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  xcb_window_t root = screens.data->root;
  xcb_atom_t pidAtom = Atom(connection, "_NET_WM_PID");

  // Watching the root before the program starts (the round trip makes sure the server has it), so
  // that no window of the program is made unseen.
  std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &rootEvents);
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

  Clock::time_point start = Clock::now();
  pid_t child = 0;
  if (int error = ::posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ)) {
    std::fprintf(stderr, "window_mapped: cannot start %s: %s\n", argv[1], std::strerror(error));
    return 2;
  }

  std::optional<double> mapped;
  auto mappedIfOurs = [&](xcb_window_t window) {
    Clock::time_point seen = Clock::now();
    if (!mapped && PidOf(connection, window, pidAtom) == child) {
      mapped = std::chrono::duration<double, std::milli>(seen - start).count();
    }
  };
  Clock::time_point deadline = start + std::chrono::seconds(30);
  while (!mapped && Clock::now() < deadline) {
    Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection), &std::free);
    if (!event) {
      if (xcb_connection_has_error(connection)) break;
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) {
        std::fprintf(stderr, "window_mapped: %s ended without a window\n", argv[1]);
        return 1;
      }
      pollfd server{xcb_get_file_descriptor(connection), POLLIN, 0};
      ::poll(&server, 1, 100);
      continue;
    }
    switch (event->response_type & 0x7f) {
      case XCB_CREATE_NOTIFY: {
        // A window manager maps the program's window inside a frame of its own, where the root
        // hears nothing of it: the window itself must be asked.
        auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event.get());
        std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, created->window, XCB_CW_EVENT_MASK, &events);
        if (IsViewable(connection, created->window)) mappedIfOurs(created->window);
        break;
      }
      case XCB_MAP_NOTIFY:
        mappedIfOurs(reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window);
        break;
      default:
        break;
    }
  }
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
  xcb_disconnect(connection);
  if (!mapped) {
    std::fprintf(stderr, "window_mapped: no window of %s was mapped\n", argv[1]);
    return 1;
  }
  std::printf("%.1f\n", *mapped);
  return 0;
}
