/*
 * Measures how long a program's top-level windows take to go away after a click, over one X
 * connection that receives structure events for the root window's children. TakeShown fills
 * shown_, Click sends the press and gives the start time, and WaitUntilGone strikes windows off as
 * their events arrive. TakeShown has to come before Click, because it discards the events already
 * queued.
 */
#include "bench/driver/window_watch.h"

#include <X11/extensions/XTest.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/driver/clock.h"

namespace bench {

WindowWatch::WindowWatch() {
  display_ = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  if (display_ == nullptr || !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "velk-bench: needs an X display with the XTEST extension\n");
    std::exit(1);
  }
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
}

WindowWatch::~WindowWatch() {
  XCloseDisplay(display_);
}

std::size_t WindowWatch::TakeShown() {
  XSync(display_, False);
  // What happened before belongs to earlier programs.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
  }
  shown_.clear();
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // The tree is read after the queue is emptied, so a listed window that goes away later still
  // leaves its event for WaitUntilGone.
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        shown_.insert(children[i]);
      }
    }
    XFree(children);
  }
  return shown_.size();
}

std::int64_t WindowWatch::Click(int x, int y) {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  // The round trip has the server take the motion before the clock is read, so the move is not
  // counted.
  XSync(display_, False);
  const std::int64_t pressed = NowNs();
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XFlush(display_);
  return pressed;
}

std::optional<std::int64_t> WindowWatch::WaitUntilGone(std::int64_t deadlineNs) {
  const int connection = ConnectionNumber(display_);
  while (!shown_.empty()) {
    if (XPending(display_) == 0) {
      const std::int64_t left = deadlineNs - NowNs();
      if (left <= 0) return std::nullopt;
      pollfd readable{connection, POLLIN, 0};
      // Rounding up keeps the last fraction of a millisecond from becoming a busy loop: 0.4 ms
      // left waits 1 ms, while 2.5 s gives 2501 and is cut to 100.
      poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(left / 1'000'000 + 1, 100)));
      continue;
    }
    XEvent event;
    XNextEvent(display_, &event);
    const std::int64_t seen = NowNs();
    Window gone = 0;
    if (event.type == UnmapNotify) gone = event.xunmap.window;
    if (event.type == DestroyNotify) gone = event.xdestroywindow.window;
    // An unmapped window that is then destroyed sends both events; the second erase finds nothing,
    // so it counts once.
    if (gone != 0 && shown_.erase(gone) != 0 && shown_.empty()) return seen;
  }
  return std::nullopt;
}

}  // namespace bench
