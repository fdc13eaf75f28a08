/*
 * Checks for an open run of refusals first, and counts the allowed events only outside one.
 */
#include "base/rate_limiter.h"

RateLimiter::RateLimiter(std::size_t limit, RecentEvents::Clock::duration window, Release release)
    : limit(limit), window(window), release(release), allowed(window) {}

RateLimiter::Verdict RateLimiter::Judge(RecentEvents::Clock::time_point now) {
  // With a 20 s window, a refusal at 24 s still refuses 43 s; without that event, 44 s would end
  // the run.
  if (refusing && (release == Release::OnReset || now - lastRefusal < window)) {
    lastRefusal = now;
    return Verdict::Refuse;
  }
  refusing = false;
  if (allowed.CountAt(now) < limit) {
    allowed.Add(now);
    return Verdict::Allow;
  }
  refusing = true;
  lastRefusal = now;
  return Verdict::RefuseFirst;
}

void RateLimiter::Reset() {
  refusing = false;
  allowed.Clear();
}
