#pragma once

// At most a number of events within any sliding window of time, for what a page could otherwise
// make the launcher do in a loop (hand popups to the desktop, show script dialogs). Once an event
// is refused, a run of refusals has begun, and every further event is refused until the run is
// released: by a whole window that passes without any event, or only by Reset, as the owner
// chooses. The first refusal of a run is told apart from the rest, so that the owner reports a
// run once. Portable and given the time by its caller, so a test can drive it with any clock.
// Not thread-safe: its owner locks.

#include <chrono>
#include <cstddef>

#include "base/recent_events.h"

class RateLimiter {
 public:
  enum class Verdict {
    // Let the event happen; it counts towards the limit.
    Allow,
    // Refuse it: a run of refusals has just begun.
    RefuseFirst,
    // Refuse it: the run goes on.
    Refuse,
  };

  // What ends a run of refusals.
  enum class Release {
    // A whole window without any event, so a run that keeps going stays refused however long it
    // lasts: each refused event starts the quiet window again.
    AfterQuietWindow,
    // Only Reset; time alone never does.
    OnReset,
  };

  // Allows at most `limit` events within any `window`, and ends a run of refusals as `release`
  // says.
  RateLimiter(std::size_t limit, RecentEvents::Clock::duration window, Release release);
  RateLimiter(const RateLimiter&) = delete;
  RateLimiter& operator=(const RateLimiter&) = delete;

  // Judges an event at `now` and counts it: an allowed one towards the limit, a refused one as
  // part of the run. Times must not go backwards from one call to the next.
  Verdict Judge(RecentEvents::Clock::time_point now);

  // Forgets every event and ends a run of refusals, so the next events are judged from none.
  void Reset();

 private:
  const std::size_t limit;
  const RecentEvents::Clock::duration window;
  const Release release;
  RecentEvents allowed;
  bool refusing = false;
  // When the last event of the current run was refused.
  RecentEvents::Clock::time_point lastRefusal;
};
