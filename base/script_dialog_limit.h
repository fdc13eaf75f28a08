#pragma once

// How many script dialogs (alert, confirm, prompt, the question before leaving a page) one
// browser may show. A page that opens them in a loop would keep the player in the browser area
// for ever, since each dialog holds the page until it is answered; so after the third within
// SCRIPT_DIALOG_RUN_WINDOW, every further one is answered without being shown (as if
// cancelled), until a whole window passes without any dialog asked for. Loads do not lift it:
// a page that reloads itself, or sends the browser to another page that goes on asking, stays
// limited for as long as it keeps asking. Only the first suppressed dialog of a run is
// reported. The counting is base/rate_limiter.h's, released by a quiet window. Portable and
// given the time by its caller; one per browser, not thread-safe.

#include <chrono>
#include <cstddef>

#include "base/rate_limiter.h"

constexpr std::size_t SCRIPT_DIALOG_RUN_LIMIT = 3;
constexpr std::chrono::seconds SCRIPT_DIALOG_RUN_WINDOW{20};

class ScriptDialogLimit {
 public:
  enum class Verdict {
    // Show the dialog.
    Show,
    // Suppress it: the page has just reached the limit, which its caller reports.
    SuppressFirst,
    // Suppress it: the page reached the limit before.
    Suppress,
  };

  // Judges a dialog that the browser's page asks for at `now` and counts it. Times must not go
  // backwards.
  Verdict Judge(RecentEvents::Clock::time_point now);

 private:
  RateLimiter shown{SCRIPT_DIALOG_RUN_LIMIT, SCRIPT_DIALOG_RUN_WINDOW,
                    RateLimiter::Release::AfterQuietWindow};
};
