#include "client/popup_flood_guard.h"

#include "engine/cef_scoped_lock.h"

PopupFloodGuard::Verdict PopupFloodGuard::Judge(RecentEvents::Clock::time_point now) {
  CefScopedLock scoped(lock);
  if (flooding && now - lastRefusal < POPUP_HAND_OFF_WINDOW) {
    lastRefusal = now;
    return Verdict::Refuse;
  }
  flooding = false;
  if (handOffs.CountAt(now) < POPUP_HAND_OFF_LIMIT) {
    handOffs.Add(now);
    return Verdict::HandOff;
  }
  flooding = true;
  lastRefusal = now;
  return Verdict::RefuseFirstOfFlood;
}
