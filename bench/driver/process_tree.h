#pragma once

// What /proc tells about a process and every process it started: the figures a user's task
// manager would show, read from outside the processes themselves. Every reader takes the /proc
// folder to read, so the arithmetic can be checked on a folder of made-up files.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

constexpr const char* PROC = "/proc";

// `root` and all its living descendants, `root` first.
std::vector<pid_t> ProcessTree(pid_t root, const std::string& proc = PROC);

// The proportional set size of the processes together, in MiB: shared pages count once, split
// among the processes that share them.
double TotalPssMiB(const std::vector<pid_t>& processes, const std::string& proc = PROC);

// One process's share of the memory, and its name.
struct ProcessMemory {
  pid_t pid = 0;
  std::string name;
  double pssMiB = 0;
};
std::vector<ProcessMemory> PssByProcess(const std::vector<pid_t>& processes,
                                        const std::string& proc = PROC);

// The memory the processes hold in physical pages, each page counted once however many of
// them map it, in MiB: what the processes take on a machine where nothing else shares their
// libraries. PSS, by contrast, splits a page of a library with every other program on the
// machine that maps it, so it falls when other WebKit programs run. Needs the page frame
// numbers of /proc/<pid>/pagemap (root); nothing without them.
std::optional<double> DistinctResidentMiB(const std::vector<pid_t>& processes);

// CPU time (user and system, all threads, ended threads included) of the processes together,
// in nanoseconds, with that of their children that ended and were waited for: a helper that
// ends between two readings moves its time into its parent's count, so the difference of two
// readings of one tree stays what the tree used in between.
std::int64_t TotalCpuNs(const std::vector<pid_t>& processes, const std::string& proc = PROC);

// The user, system and waited-for children's CPU ticks of one /proc/<pid>/stat line.
std::int64_t CpuTicksOfStat(const std::string& statLine);

// The resident set size of one process, in KiB (0 when it is gone).
std::int64_t ResidentKiB(pid_t process);
// The peak resident set size of one process since the last ResetPeakResident, in KiB.
std::int64_t PeakResidentKiB(pid_t process);
// Restarts the peak resident set size of one process from its present size.
void ResetPeakResident(pid_t process);

}  // namespace bench
