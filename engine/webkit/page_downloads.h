#pragma once

// How many downloads a page may start without the player: a download that the player's own
// click started is always theirs, and the others, started by a page's scripts or by its frames,
// are at most PAGE_DOWNLOAD_LIMIT within PAGE_DOWNLOAD_WINDOW for one browser. The rest are
// refused, with one line on standard error for each run of refusals, and a refused download
// never reaches the client, so there is no file and no notice for it. A run of refusals lasts
// until a whole window passes without any download of the page's own (base/rate_limiter.h).
// Given the time by its caller, so a test can drive it with any clock. Main thread only.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <utility>

#include "base/rate_limiter.h"

namespace engine_webkit {

constexpr std::size_t PAGE_DOWNLOAD_LIMIT = 5;
constexpr std::chrono::seconds PAGE_DOWNLOAD_WINDOW{10};
// How long after the player's click on a link its download still counts as theirs: the time
// the server may take to answer before WebKit turns the navigation into a download.
constexpr std::chrono::seconds PLAYER_NAVIGATION_WINDOW{30};

class PageDownloads {
 public:
  using Clock = RecentEvents::Clock;

  // Notes that the player's own action (a click, a key) started a navigation to `url` at `now`,
  // which may turn into a download.
  void NotePlayerNavigation(const std::string& url, Clock::time_point now);

  // True when a download of `url` that the page started may go on at `now`: it is the answer to
  // a noted navigation of the player's to the same address (which it uses up), or it is within
  // the page's limit. The first refusal of a run is one line on standard error.
  bool AllowDownload(const std::string& url, Clock::time_point now);

  // True when a download that a page's script started by clicking a download link may go on at
  // `now`, within the page's limit; as AllowDownload, but no navigation of the player's counts.
  bool AllowScriptDownload(Clock::time_point now);

 private:
  RateLimiter limit{PAGE_DOWNLOAD_LIMIT, PAGE_DOWNLOAD_WINDOW,
                    RateLimiter::Release::AfterQuietWindow};
  // The player's navigations that have not become downloads yet, oldest first.
  std::deque<std::pair<std::string, Clock::time_point>> playerNavigations;
};

}  // namespace engine_webkit
