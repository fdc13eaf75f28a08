/*
 * Turns Xlib replies into plain values on a connection the caller has opened. The title search is
 * built in layers: a polling wait repeats a search, which walks the viewable children of the root
 * window and compares each title. Geometry and pixel reads both use root coordinates, so the
 * rectangle found for a window can be passed on to read its colours.
 */
#include "tests/support/x11_windows.h"

#include <X11/Xutil.h>

#include <thread>

namespace test_support {

std::vector<::Window> ViewableTopLevels(::Display* display) {
  std::vector<::Window> found;
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return found;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // A window can go away after the tree was read. The attributes call then returns zero and the
    // window is skipped, provided the caller's X error handler returns.
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable)
      found.push_back(children[i]);
  }
  // Xlib allocated the list, so it is freed here once the wanted ids are copied.
  if (children != nullptr) XFree(children);
  return found;
}

std::string WindowTitle(::Display* display, ::Window window) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length counts 32-bit units, so at most 4096 bytes of the title are read. A property of
  // another type gives no items, hence an empty title.
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), items);
    XFree(data);
  }
  return title;
}

std::vector<::Window> WindowsTitled(::Display* display, const std::string& title) {
  std::vector<::Window> found;
  for (::Window window : ViewableTopLevels(display)) {
    if (WindowTitle(display, window) == title) found.push_back(window);
  }
  return found;
}

std::optional<::Window> WaitForWindowTitled(::Display* display, const std::string& title,
                                            std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const std::vector<::Window> windows = WindowsTitled(display, title);
    if (!windows.empty()) return windows.front();
    // The sleep is not shortened to the deadline: with a timeout of 120 ms the looks come at about
    // 0, 50, 100 and 150 ms.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

Geometry WindowGeometry(::Display* display, ::Window window) {
  XWindowAttributes attributes;
  Geometry geometry;
  if (!XGetWindowAttributes(display, window, &attributes)) return geometry;
  ::Window child = 0;
  // The attributes give a position relative to the parent, which may be a window manager's frame,
  // so the window's own origin is translated to the root.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &geometry.x, &geometry.y,
                        &child);
  geometry.width = attributes.width;
  geometry.height = attributes.height;
  return geometry;
}

std::vector<Rgb> ScreenPixels(::Display* display, const Geometry& area) {
  std::vector<Rgb> pixels;
  XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                            static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // With masks 0xff0000, 0xff00 and 0xff, the pixel 0x336699 becomes 51, 102, 153.
      pixels.push_back(Rgb{static_cast<int>((pixel & image->red_mask) >> 16),
                           static_cast<int>((pixel & image->green_mask) >> 8),
                           static_cast<int>(pixel & image->blue_mask)});
    }
  }
  XDestroyImage(image);
  return pixels;
}

void RequestClose(::Display* display, ::Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask the server sends the event to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

}  // namespace test_support
