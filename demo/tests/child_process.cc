/*
 * Runs a program for a test with its standard input from /dev/null and its two output streams in
 * files, then follows it by polling. The result of reaping the child is kept in exitCode_, which
 * ReadLine, Wait and the destructor consult, so a process already collected is not waited for
 * again. ReadLine rereads the output file and advances readOffset_ past each line it hands out,
 * while Stdout and Stderr return whole files and leave that offset alone.
 */
#include "demo/tests/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace demo::testing {
namespace {

constexpr std::chrono::milliseconds POLL_INTERVAL(10);

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Keys the entries by variable name, so an inherited "A=1" and an extra "A=2" leave just "A=2". An
// entry without "=" counts as a name in full. Among extra entries of one name the last wins.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extraEnv) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    variables[text.substr(0, text.find('='))] = text;
  }
  for (const std::string& text : extraEnv) variables[text.substr(0, text.find('='))] = text;
  std::vector<std::string> merged;
  for (const auto& [name, text] : variables) merged.push_back(text);
  return merged;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnv)
    : stdoutPath_(outputDir_.path() / "stdout"), stderrPath_(outputDir_.path() / "stderr") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);

  // posix_spawn wants arrays of pointers that end in null. The pointers refer into `argv` and
  // `environment`, so both must stay alive and unchanged until the call returns.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const std::vector<std::string> environment = MergedEnvironment(extraEnv);
  std::vector<char*> env;
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);

  const int result = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The error number comes back as the result instead of through errno. Throwing here skips the
  // destructor, so kill is not reached with a pid_ that names no child.
  if (result != 0) {
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(result));
  }
}

ChildProcess::~ChildProcess() {
  // Once the child has been reaped, the system may give its id to another process, so neither call
  // may run then.
  if (!exitCode_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// A zero timeout still takes one look at the output. A last line without a line break is not
// returned, even after the child has ended; Stdout shows it.
std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The exit is checked before the output is read: a child that had ended by then has written
    // everything it ever will, so one look at its output settles the matter.
    const bool ended = Wait(std::chrono::milliseconds(0)).has_value();
    const std::string text = ReadFile(stdoutPath_);
    const std::size_t end = text.find('\n', readOffset_);
    if (end != std::string::npos) {
      std::string line = text.substr(readOffset_, end - readOffset_);
      readOffset_ = end + 1;
      return line;
    }
    if (ended || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exitCode_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // An exit with code 3 is stored as 3, and a death by SIGKILL as -9, so the sign tells the
      // two apart.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
  return exitCode_;
}

void ChildProcess::Signal(int signal) const {
  kill(pid_, signal);
}

std::string ChildProcess::Stdout() const {
  return ReadFile(stdoutPath_);
}

std::string ChildProcess::Stderr() const {
  return ReadFile(stderrPath_);
}

}  // namespace demo::testing
