/*
 * Decides whether a download may start by matching its address against a queue of noted player
 * navigations and, failing that, asking the one rate limiter that script-started downloads also
 * use. A match returns before the limiter is asked, so it takes nothing from the page's allowance.
 */
#include "engine/webkit/page_downloads.h"

#include <algorithm>

#include "engine/webkit/engine_log.h"

namespace engine_webkit {
namespace {

// At most this many of the player's navigations are remembered; a page cannot make the player
// click more often than that in PLAYER_NAVIGATION_WINDOW.
constexpr std::size_t NOTED_NAVIGATIONS = 32;

}  // namespace

void PageDownloads::NotePlayerNavigation(const std::string& url, Clock::time_point now) {
  playerNavigations.emplace_back(url, now);
  if (playerNavigations.size() > NOTED_NAVIGATIONS) playerNavigations.pop_front();
}

bool PageDownloads::AllowDownload(const std::string& url, Clock::time_point now) {
  // Stopping at the first young entry is enough only while callers pass times that never go back.
  // A navigation noted at 0 s still counts at 29 s and is dropped at 30 s.
  while (!playerNavigations.empty() &&
         now - playerNavigations.front().second >= PLAYER_NAVIGATION_WINDOW) {
    playerNavigations.pop_front();
  }
  const auto players =
      std::find_if(playerNavigations.begin(), playerNavigations.end(),
                   [&url](const auto& navigation) { return navigation.first == url; });
  if (players != playerNavigations.end()) {
    // Only the oldest match goes, so two clicks on one link cover two downloads.
    playerNavigations.erase(players);
    return true;
  }
  return AllowScriptDownload(now);
}

bool PageDownloads::AllowScriptDownload(Clock::time_point now) {
  switch (limit.Judge(now)) {
    case RateLimiter::Verdict::Allow:
      return true;
    case RateLimiter::Verdict::RefuseFirst:
      ReportEngineNotice(LOG_SEVERITY_WARNING,
                         "a page started more than " + std::to_string(PAGE_DOWNLOAD_LIMIT) +
                             " downloads within " + std::to_string(PAGE_DOWNLOAD_WINDOW.count()) +
                             " s without the player; the rest are refused");
      return false;
    case RateLimiter::Verdict::Refuse:
      return false;
  }
  return false;
}

}  // namespace engine_webkit
