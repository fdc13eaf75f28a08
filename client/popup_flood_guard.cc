/*
 * Translates the rate limiter's verdicts into the guard's own, one caller at a time, since judging
 * a popup also changes the count.
 */
#include "client/popup_flood_guard.h"

#include "engine/cef_scoped_lock.h"

PopupFloodGuard::Verdict PopupFloodGuard::Judge(RecentEvents::Clock::time_point now) {
  CefScopedLock scoped(lock);
  switch (handOffs.Judge(now)) {
    case RateLimiter::Verdict::Allow:
      return Verdict::HandOff;
    case RateLimiter::Verdict::RefuseFirst:
      return Verdict::RefuseFirstOfFlood;
    case RateLimiter::Verdict::Refuse:
      break;
  }
  return Verdict::Refuse;
}
