#pragma once

// How many events of one kind happened lately: the times of the events within a sliding window,
// so a limit such as "at most three in ten seconds" can be checked. Portable, and given the time
// by its caller, so a test can drive it with any clock. Not thread-safe: its owner locks.

#include <chrono>
#include <cstddef>
#include <deque>

class RecentEvents {
 public:
  using Clock = std::chrono::steady_clock;

  // Counts the events of the last `window`.
  explicit RecentEvents(Clock::duration window) : window(window) {}

  // Records an event at `now`. Times must not go backwards from one call to the next.
  void Add(Clock::time_point now);

  // How many recorded events lie within the window that ends at `now`: those less than the
  // window's length before it.
  std::size_t CountAt(Clock::time_point now);

  // Forgets every recorded event.
  void Clear() { times.clear(); }

 private:
  const Clock::duration window;
  std::deque<Clock::time_point> times;
};
