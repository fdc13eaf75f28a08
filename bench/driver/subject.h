#pragma once

// One program under measurement, started by the driver the way a desktop starts it: its own
// working folder, no standard input, output to log files. The start time is taken just before
// the fork, so every figure counts the exec as a user's double click would.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Launch {
  std::vector<std::string> argv;
  std::string folder;
  // Standard output and error go to <logPrefix>.out and <logPrefix>.err.
  std::string logPrefix;
  // Extra environment entries, "NAME=value".
  std::vector<std::string> environment;
};

class Subject {
 public:
  // Starts the program; exits the driver when it cannot fork.
  explicit Subject(const Launch& launch);
  // Stops the program and everything it started, if still running.
  ~Subject();
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;

  pid_t pid() const { return pid_; }
  std::int64_t startedNs() const { return startedNs_; }

  // Waits for the program to end and returns the monotonic time it ended at, or nothing after
  // `timeoutMs`.
  std::optional<std::int64_t> WaitForExit(int timeoutMs);
  // Ends the program and its descendants: a polite termination first, then a kill.
  void Stop();

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  std::int64_t startedNs_ = 0;
  bool ended_ = false;
};

}  // namespace bench
