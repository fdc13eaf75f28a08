/*
 * Finds windows by title by polling the window tree from the root, then measures them or asks them
 * to close. With no window manager to keep a list of clients, the search walks the tree itself.
 * All calls share the one display connection opened by the constructor.
 */
#include "demo/tests/x11_windows.h"

#include <X11/Xutil.h>

#include <stdexcept>
#include <thread>

namespace demo::testing {

X11Connection::X11Connection(const std::string& name) {
  display_ = XOpenDisplay(name.c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot open X display " + name);
}

X11Connection::~X11Connection() {
  XCloseDisplay(display_);
}

std::optional<::Window> X11Connection::FindWindow(::Window parent, const std::string& title) {
  ::Window root = 0;
  ::Window parentOut = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, parent, &root, &parentOut, &children, &count) == 0) return std::nullopt;
  std::optional<::Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    char* name = nullptr;
    // Only a viewable window can match, and one without a name is skipped; a fetched name belongs
    // to the caller and must be freed.
    if (XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
        attributes.map_state == IsViewable && XFetchName(display_, children[i], &name) != 0) {
      if (title == name) found = children[i];
      XFree(name);
    }
    // Descends even when this window is hidden or has another title; the first match in
    // depth-first order ends the loop.
    if (!found) found = FindWindow(children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

std::optional<::Window> X11Connection::WaitForWindow(const std::string& title,
                                                     std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Searching before checking the deadline gives even a zero timeout one attempt.
    if (auto window = FindWindow(DefaultRootWindow(display_), title)) return window;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::pair<int, int> X11Connection::Size(::Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  return {attributes.width, attributes.height};
}

void X11Connection::RequestClose(::Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  // Format 32 makes Xlib read the data as an array of long, whatever the width of long.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  // XSendEvent only queues the request; without the flush it could wait in the client's buffer.
  XFlush(display_);
}

}  // namespace demo::testing
