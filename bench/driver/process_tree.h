#pragma once

// What /proc tells about a process and every process it started: the figures a user's task
// manager would show, read from outside the processes themselves.

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace bench {

// `root` and all its living descendants.
std::vector<pid_t> ProcessTree(pid_t root);

// The proportional set size of the processes together, in MiB: shared pages count once, split
// among the processes that share them.
double TotalPssMiB(const std::vector<pid_t>& processes);

// CPU time (user and system, all threads, ended threads included) of the processes together,
// in nanoseconds.
std::int64_t TotalCpuNs(const std::vector<pid_t>& processes);

// The resident set size of one process, in KiB (0 when it is gone).
std::int64_t ResidentKiB(pid_t process);
// The peak resident set size of one process since the last ResetPeakResident, in KiB.
std::int64_t PeakResidentKiB(pid_t process);
// Restarts the peak resident set size of one process from its present size.
void ResetPeakResident(pid_t process);

}  // namespace bench
