// Stands in for the game client in the hand-off benchmark. Its first act is to read the
// monotonic clock, so the time it writes is the moment the launcher's exec of it completed
// (plus the dynamic loader's few hundred microseconds). It writes "<nanoseconds>\n" to
// game-exec.ns in its working folder, which it inherits from the launcher, and ends.

#include <time.h>

#include <cstdio>

int main() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::FILE* file = std::fopen("game-exec.ns.part", "w");
  if (file == nullptr) return 1;
  std::fprintf(file, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fclose(file);
  // Renamed whole, so the driver never reads half a line.
  return std::rename("game-exec.ns.part", "game-exec.ns") == 0 ? 0 : 1;
}
