#pragma once

// How many popups the launcher hands to the desktop in a short time. A page can ask for popups in
// a loop without any action of the player's, and each hand-off starts or wakes the default web
// browser; so at most POPUP_HAND_OFF_LIMIT popups go to the desktop within any
// POPUP_HAND_OFF_WINDOW. Once one is refused, the flood has begun, and every popup is refused
// until a whole window passes without a popup, so a flood that keeps going reaches the desktop
// only that many times however long it lasts. Only the first refusal of a flood is reported.
// The counting is base/rate_limiter.h's, released by a quiet window. Shared by every popup of
// the launcher; safe from any thread.

#include <chrono>
#include <cstddef>

#include "base/rate_limiter.h"
#include "engine/cef_critical_section.h"

constexpr std::size_t POPUP_HAND_OFF_LIMIT = 3;
constexpr std::chrono::seconds POPUP_HAND_OFF_WINDOW{10};

class PopupFloodGuard {
 public:
  enum class Verdict {
    // Hand the popup's address to the desktop.
    HandOff,
    // Do not: a flood has just begun, which its caller reports.
    RefuseFirstOfFlood,
    // Do not: the flood goes on.
    Refuse,
  };

  PopupFloodGuard() = default;
  PopupFloodGuard(const PopupFloodGuard&) = delete;
  PopupFloodGuard& operator=(const PopupFloodGuard&) = delete;

  // Judges a popup that would be handed to the desktop at `now`, and counts it: a hand-off
  // towards the limit, a refusal as part of the flood. Times must not go backwards.
  Verdict Judge(RecentEvents::Clock::time_point now);

 private:
  CefCriticalSection lock;
  RateLimiter handOffs{POPUP_HAND_OFF_LIMIT, POPUP_HAND_OFF_WINDOW,
                       RateLimiter::Release::AfterQuietWindow};
};
