#include "base/recent_events.h"

void RecentEvents::Add(Clock::time_point now) {
  times.push_back(now);
}

std::size_t RecentEvents::CountAt(Clock::time_point now) {
  // Older events can never count again, so they are dropped here and the queue stays as short
  // as the limit its owner keeps.
  while (!times.empty() && now - times.front() >= window) times.pop_front();
  return times.size();
}
