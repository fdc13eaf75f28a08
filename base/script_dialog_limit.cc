/*
 * Hands each dialog to the rate limiter and maps its verdict one to one, keeping no count itself.
 */
#include "base/script_dialog_limit.h"

ScriptDialogLimit::Verdict ScriptDialogLimit::Judge(RecentEvents::Clock::time_point now) {
  switch (shown.Judge(now)) {
    case RateLimiter::Verdict::Allow:
      return Verdict::Show;
    case RateLimiter::Verdict::RefuseFirst:
      return Verdict::SuppressFirst;
    case RateLimiter::Verdict::Refuse:
      break;
  }
  return Verdict::Suppress;
}
