#pragma once

// The top-level windows of the X server as its structure events tell them, and a pointer that
// presses where a player would: for the time from a click to a program's windows going away.

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <set>

namespace bench {

class WindowWatch {
 public:
  // Opens $DISPLAY and follows the root window's children; exits the driver without a display
  // or the XTEST extension.
  WindowWatch();
  ~WindowWatch();
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  // Takes the top-level windows shown now (mapped and viewable) as the ones to watch, and
  // returns how many there are.
  std::size_t TakeShown();
  // Moves the pointer to (x, y) on the screen, presses and releases the first button there, and
  // returns the monotonic time the press was sent at.
  std::int64_t Click(int x, int y);
  // Waits until every window that TakeShown took is unmapped or destroyed, and returns the
  // time the last one went, or nothing at the monotonic time `deadlineNs`.
  std::optional<std::int64_t> WaitUntilGone(std::int64_t deadlineNs);

 private:
  Display* display_ = nullptr;
  std::set<Window> shown_;
};

}  // namespace bench
