#pragma once

// When a page whose page process ended abnormally is reloaded. Each binding reloads the page of a
// view whose process crashed, ran out of memory or was killed from outside; this is the pacing
// they share, so a page that ends its process again at once does not keep the machine busy
// restarting it. Each end that follows the previous reload within QUICK_LIFETIME counts as a
// quick one; after the first FREE_RELOADS quick ones in a row, each further reload waits,
// starting with FIRST_DELAY and doubling up to MAX_DELAY. A process that lived longer starts the
// count afresh. Plain arithmetic with the clock passed in, so unit tests check it directly.

#include <chrono>
#include <optional>

namespace engine_schedule {

// A page process that ended sooner than this after the reload before it counts as a quick end.
constexpr std::chrono::milliseconds QUICK_LIFETIME{2000};
// Quick ends in a row that are still reloaded at once.
constexpr int FREE_RELOADS = 2;
// The pause before the first delayed reload, and the longest pause.
constexpr std::chrono::milliseconds FIRST_DELAY{250};
constexpr std::chrono::milliseconds MAX_DELAY{30000};

// The pause before reloading after `quickEnds` quick ends in a row (0 for a process that lived
// longer than QUICK_LIFETIME): none up to FREE_RELOADS, then FIRST_DELAY doubled for each further
// one, never more than MAX_DELAY.
constexpr std::chrono::milliseconds ReloadDelay(int quickEnds) {
  if (quickEnds <= FREE_RELOADS) return std::chrono::milliseconds(0);
  std::chrono::milliseconds delay = FIRST_DELAY;
  for (int doubling = quickEnds - FREE_RELOADS - 1; doubling > 0 && delay < MAX_DELAY; --doubling) {
    delay *= 2;
  }
  return delay < MAX_DELAY ? delay : MAX_DELAY;
}

// What one view remembers of the ends of its page processes. Not thread-safe: each binding keeps
// one per view on its main thread.
class CrashReloadSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  // A page process ended at `now`: counts it as quick or not and returns the pause before its
  // reload, as ReloadDelay gives it.
  std::chrono::milliseconds ProcessEnded(Clock::time_point now) {
    const bool quick = lastReload && now - *lastReload < QUICK_LIFETIME;
    quickEnds = quick ? quickEnds + 1 : 0;
    return ReloadDelay(quickEnds);
  }

  // The page was reloaded at `now`; the next end is measured from here.
  void Reloaded(Clock::time_point now) { lastReload = now; }

  // Quick ends in a row, as the last ProcessEnded counted them.
  int QuickEnds() const { return quickEnds; }

 private:
  // When the last recovery reloaded the page; unset before the first one.
  std::optional<Clock::time_point> lastReload;
  int quickEnds = 0;
};

}  // namespace engine_schedule
