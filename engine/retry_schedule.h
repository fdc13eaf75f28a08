#pragma once

// When a page that failed for want of a network is tried again. The first retry comes soon, so a
// server that was a moment late shows its page at once; each further one waits twice as long, up
// to a minute, so a launcher left on a failed page does not keep knocking. Plain arithmetic, with
// no engine in it, shared by the bindings and checked directly by unit tests.

#include <chrono>

namespace engine_schedule {

constexpr std::chrono::seconds FIRST_RETRY_DELAY{2};
constexpr std::chrono::seconds MAX_RETRY_DELAY{60};

// The pause before retry number `attempt` (0 for the first after a failure): FIRST_RETRY_DELAY
// doubled `attempt` times, never more than MAX_RETRY_DELAY; 2, 4, 8, 16, 32, 60, 60 ... seconds.
constexpr std::chrono::seconds RetryDelay(int attempt) {
  std::chrono::seconds delay = FIRST_RETRY_DELAY;
  for (int doubling = 0; doubling < attempt && delay < MAX_RETRY_DELAY; ++doubling) delay *= 2;
  return delay < MAX_RETRY_DELAY ? delay : MAX_RETRY_DELAY;
}

// True for the engine's connection errors (-100 to -199: refused, reset, closed, timed out, name
// not resolved, address unreachable, TLS handshake), which a network or a server that comes back
// can cure. Errors that no retry cures (a refused scheme or port, an untrusted certificate, a
// missing file) are not retried.
constexpr bool IsRetriedLoadError(int errorNumber) {
  return errorNumber <= -100 && errorNumber >= -199;
}

}  // namespace engine_schedule
