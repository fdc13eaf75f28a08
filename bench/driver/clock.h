#pragma once

// One clock for every time stamp of the benchmarks: CLOCK_MONOTONIC, which every process on the
// machine shares, so a time written by the game client stub compares with the driver's own.

#include <time.h>

#include <cstdint>

namespace bench {

// Nanoseconds on the system-wide monotonic clock.
inline std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A span of nanoseconds in milliseconds.
inline double Ms(std::int64_t nanoseconds) {
  return static_cast<double>(nanoseconds) / 1e6;
}

}  // namespace bench
