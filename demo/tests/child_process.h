#pragma once

// A program that a test starts and watches. Its standard output and standard error go to files,
// so a chatty child never blocks on a full pipe and a failing test can show what it printed.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace demo::testing {

class ChildProcess {
 public:
  // Starts `argv[0]` with the arguments `argv` and the test's environment plus `extraEnv`
  // ("NAME=value" entries, which replace variables of the same name). Throws when the program
  // cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});

  // Kills the child with SIGKILL and reaps it if it is still running.
  ~ChildProcess();

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Returns the next whole line the child wrote to standard output, without its line break,
  // waiting up to `timeout` for it. Returns nothing when the child exits or the time runs out
  // first.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);

  // Waits up to `timeout` for the child to end. Returns its exit code, the negated signal number
  // when a signal ended it, or nothing when it is still running.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

  // Sends `signal` to the child.
  void Signal(int signal) const;

  // Returns everything the child has written to standard output or standard error so far.
  std::string Stdout() const;
  std::string Stderr() const;

  // Returns the child's process id.
  pid_t Pid() const { return pid_; }

 private:
  test_support::TempFolder outputDir_;
  std::filesystem::path stdoutPath_;
  std::filesystem::path stderrPath_;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
  // How far ReadLine has consumed standard output.
  std::size_t readOffset_ = 0;
};

}  // namespace demo::testing
