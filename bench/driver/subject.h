#pragma once

// One program under measurement, started by the driver the way a desktop starts it: its own
// working folder, no standard input, output to log files. The start time is taken just before
// the fork, so every figure counts the exec as a user's double click would. When the driver
// was given CPUs for its programs, each program is bound to them before its exec, and so is
// everything it starts.

#include <sched.h>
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

// Binds every program started from now on to `cpus`; an empty list leaves them free. Returns
// false when no CPU of the list can be used.
bool BindProgramsTo(const std::vector<int>& cpus);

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
  // The CPU time (user and system) of the program and the children it waited for, in
  // nanoseconds, once WaitForExit has seen it end.
  std::optional<std::int64_t> cpuNs() const { return cpuNs_; }
  // Ends the program and its descendants: a polite termination first, then a kill.
  void Stop();

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  std::int64_t startedNs_ = 0;
  bool ended_ = false;
  std::optional<std::int64_t> cpuNs_;
};

}  // namespace bench
