#include "bench/driver/subject.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench/driver/clock.h"
#include "bench/driver/process_tree.h"

namespace bench {
namespace {

cpu_set_t g_programCpus;
bool g_bound = false;

std::int64_t Nanoseconds(const timeval& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_usec * 1000;
}

}  // namespace

bool BindProgramsTo(const std::vector<int>& cpus) {
  CPU_ZERO(&g_programCpus);
  for (int cpu : cpus) {
    if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(cpu, &g_programCpus);
  }
  g_bound = !cpus.empty();
  if (!g_bound) return true;
  // The kernel accepts a set only when one of its CPUs may be used; the check binds a thread
  // of our own for a moment.
  bool usable = false;
  std::thread([&] {
    usable = sched_setaffinity(0, sizeof g_programCpus, &g_programCpus) == 0;
  }).join();
  return usable;
}

Subject::Subject(const Launch& launch) {
  std::vector<char*> argv;
  for (const std::string& argument : launch.argv)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The environment is built before the fork: the driver has threads, so the child may only
  // make async-signal-safe calls.
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  entries.insert(entries.end(), launch.environment.begin(), launch.environment.end());
  std::vector<char*> envp;
  for (const std::string& entry : entries) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string out = launch.logPrefix + ".out";
  const std::string err = launch.logPrefix + ".err";
  startedNs_ = NowNs();
  pid_ = fork();
  if (pid_ < 0) {
    std::perror("velk-bench: fork");
    std::exit(1);
  }
  if (pid_ == 0) {
    // A process group of its own, so that whatever the program starts can be ended with it.
    setpgid(0, 0);
    if (g_bound && sched_setaffinity(0, sizeof g_programCpus, &g_programCpus) != 0) _exit(125);
    if (chdir(launch.folder.c_str()) != 0) _exit(126);
    dup2(open("/dev/null", O_RDONLY), 0);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

Subject::~Subject() {
  Stop();
  if (pidfd_ >= 0) close(pidfd_);
}

std::optional<std::int64_t> Subject::WaitForExit(int timeoutMs) {
  if (ended_) return std::nullopt;
  pollfd exited{pidfd_, POLLIN, 0};
  if (poll(&exited, 1, timeoutMs) != 1) return std::nullopt;
  const std::int64_t endedAt = NowNs();
  rusage usage{};
  if (wait4(pid_, nullptr, 0, &usage) == pid_) {
    cpuNs_ = Nanoseconds(usage.ru_utime) + Nanoseconds(usage.ru_stime);
  }
  ended_ = true;
  return endedAt;
}

void Subject::Stop() {
  if (pid_ <= 0) return;
  // Children that outlive the program (a game client, a helper) are found before it goes.
  const std::vector<pid_t> tree = ProcessTree(pid_);
  if (!ended_) {
    for (pid_t process : tree) kill(process, SIGTERM);
    if (!WaitForExit(3000)) {
      kill(pid_, SIGKILL);
      WaitForExit(3000);
    }
  }
  for (pid_t process : tree) {
    if (process != pid_) kill(process, SIGKILL);
  }
  kill(-pid_, SIGKILL);
  pid_ = -1;
}

}  // namespace bench
