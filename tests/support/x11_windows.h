#pragma once

// Reading what an X server shows: its viewable top-level windows, their titles and places, and
// the colours of screen pixels. Each call works on the caller's own connection, so every caller
// keeps its own way of opening it and of treating X errors.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// A rectangle on the screen, in root window coordinates.
struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A colour in 8-bit channels.
struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// True when no channel of the two colours differs by more than `tolerance`; the default is the
// rounding of a screen of 24 bits, a larger one allows for scaling and blending.
inline bool SameColour(const Rgb& a, const Rgb& b, int tolerance = 2) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

// Every viewable child of the root window, in stacking order (the lowest first).
std::vector<::Window> ViewableTopLevels(::Display* display);

// The window's _NET_WM_NAME (UTF-8), or an empty string when it has none.
std::string WindowTitle(::Display* display, ::Window window);

// The viewable top-level windows whose title is `title`, in stacking order.
std::vector<::Window> WindowsTitled(::Display* display, const std::string& title);

// Looks for a viewable top-level window titled `title` until one exists or `timeout` has
// passed, and returns the lowest such window, or nothing. It always looks at least once.
std::optional<::Window> WaitForWindowTitled(::Display* display, const std::string& title,
                                            std::chrono::milliseconds timeout);

// The window's place on the screen and its size; all zero when the window is gone.
Geometry WindowGeometry(::Display* display, ::Window window);

// The colours of a screen rectangle as the root window shows it, row by row; empty when the
// server cannot read the rectangle (it lies off the screen, say).
std::vector<Rgb> ScreenPixels(::Display* display, const Geometry& area);

// Asks the window's owner to close it with WM_DELETE_WINDOW, as a window manager's close
// button does, and waits until the server has sent the request on.
void RequestClose(::Display* display, ::Window window);

}  // namespace test_support
