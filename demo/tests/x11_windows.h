#pragma once

// What a GUI test needs to see and steer top-level windows on an X display that has no window
// manager.

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>

namespace demo::testing {

class X11Connection {
 public:
  // Connects to the display `name`. Throws when the display cannot be opened.
  explicit X11Connection(const std::string& name);
  // Closes the connection.
  ~X11Connection();

  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  // Waits up to `timeout` for a mapped window titled `title` and returns it, or nothing.
  std::optional<::Window> WaitForWindow(const std::string& title,
                                        std::chrono::milliseconds timeout);

  // Returns the width and height of `window`.
  std::pair<int, int> Size(::Window window);

  // Asks the window's owner to close it with WM_DELETE_WINDOW, as a window manager would when the
  // user clicks the close button.
  void RequestClose(::Window window);

 private:
  // Searches the window tree below `parent` for a mapped window titled `title`.
  std::optional<::Window> FindWindow(::Window parent, const std::string& title);

  Display* display_ = nullptr;
};

}  // namespace demo::testing
