// Stands in for the game client in the hand-off benchmark, and for the default web browser in
// the link button's. Its first act is to read the monotonic clock, so the time it writes is the
// moment the exec of it completed (plus the dynamic loader's few hundred microseconds). It
// writes "<nanoseconds>\n" to game-exec.ns in its working folder, which it inherits from the
// launcher (or to the file that --stamp=NAME names), and ends.

#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::string stamp = "game-exec.ns";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--stamp=", 8) == 0) stamp = argv[i] + 8;
  }
  const std::string part = stamp + ".part";
  std::FILE* file = std::fopen(part.c_str(), "w");
  if (file == nullptr) return 1;
  std::fprintf(file, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fclose(file);
  // Renamed whole, so the driver never reads half a line.
  return std::rename(part.c_str(), stamp.c_str()) == 0 ? 0 : 1;
}
