/*
 * Builds a temporary folder with a copy of the launcher and what the Deployment asks for, then
 * forks and executes the launcher there with its output redirected to files. Later calls work from
 * that folder and from pid_ and exitCode_: IsRunning records the first process's exit code, and
 * WaitForExit polls through it. StartAgain runs a second process from the same folder without
 * touching that state. The destructor kills a launcher that still runs before it deletes the
 * folder.
 */
#include "tests/gui/launcher_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "artwork/skin_layout.h"

namespace gui {
namespace fs = std::filesystem;

namespace {

// The skin images and their double-density forms, as shipped.
std::vector<const char*> Artwork() {
  std::vector<const char*> files(std::begin(artwork::SKIN_IMAGE_FILES),
                                 std::end(artwork::SKIN_IMAGE_FILES));
  files.insert(files.end(), std::begin(artwork::SKIN_DENSE_IMAGE_FILES),
               std::end(artwork::SKIN_DENSE_IMAGE_FILES));
  return files;
}

// A file that does not exist yet reads as an empty string, so the readers below can be polled
// before the process has written anything.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace

std::string LauncherProcess::webProcessExtension() const {
  // In the folder of the same name as the build's, beside the executable.
  const fs::path built = VELK_WEB_PROCESS_EXTENSION_PATH;
  return (fs::path(folder_) / built.parent_path().filename() / built.filename()).string();
}

std::string LauncherProcess::marker() const {
  return "VELK_GAME_ARGS_FILE=" + folder_ + "/game-args.txt";
}

LauncherProcess::LauncherProcess(const Deployment& deployment) {
  std::string pattern = (fs::temp_directory_path() / "velk-deploy.XXXXXX").string();
  // mkdtemp writes the unique name over the six X's in place, which is why the pattern is a
  // mutable string.
  folder_ = mkdtemp(pattern.data());
  fs::copy_file(VELK_LAUNCHER_PATH, folder_ + "/velk-launcher");
  if (deployment.withEngineModule) {
    const fs::path module = VELK_ENGINE_MODULE_PATH;
    fs::copy_file(module, fs::path(folder_) / module.filename());
    const fs::path extension = webProcessExtension();
    fs::create_directory(extension.parent_path());
    fs::copy_file(VELK_WEB_PROCESS_EXTENSION_PATH, extension);
    // The speech synthesis stand-ins, in a folder of their own inside the extension's.
    const fs::path speech = fs::path(VELK_WEB_PROCESS_EXTENSION_PATH).parent_path() / "speech";
    if (fs::is_directory(speech)) {
      fs::copy(speech, extension.parent_path() / "speech", fs::copy_options::recursive);
    }
  }
  for (const char* name : Artwork()) {
    const auto& missing = deployment.missingArtwork;
    // Names are compared by content, and one that matches no artwork file has no effect.
    if (std::find(missing.begin(), missing.end(), name) != missing.end()) continue;
    fs::copy_file(fs::path(VELK_ARTWORK_DIR) / name, fs::path(folder_) / name);
  }

  if (!deployment.deploymentFile.empty()) {
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the launcher starts.
    std::ofstream(folder_ + "/deployment.ini") << deployment.deploymentFile;
  }
  if (deployment.withGameClient) {
    fs::create_directory(folder_ + "/game");
    fs::copy_file(VELK_GAME_CLIENT_PATH, folder_ + "/game/cefsimple");
  }
  if (deployment.prepare) deployment.prepare(folder_);

  // Spawn reads both members, so they are set before it runs; StartAgain reuses them but takes its
  // own environment.
  arguments_ = deployment.arguments;
  cpus_ = deployment.cpus;
  pid_ = Spawn(folder_ + "/stdout.txt", folder_ + "/stderr.txt", deployment.environment);
  if (pid_ < 0) ADD_FAILURE() << "fork failed";
}

pid_t LauncherProcess::Spawn(const std::string& out, const std::string& err,
                             const std::vector<std::string>& environment) const {
  std::vector<std::string> argv{folder_ + "/velk-launcher"};
  argv.insert(argv.end(), arguments_.begin(), arguments_.end());
  const pid_t pid = fork();
  // The child leaves through _exit so that it neither runs the test's exit handlers nor flushes
  // its copied buffers. A failed setup shows as exit code 125 (CPU affinity), 126 (folder) or 127
  // (exec).
  if (pid == 0) {
    if (chdir(folder_.c_str()) != 0) _exit(126);
    if (!cpus_.empty()) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int cpu : cpus_) CPU_SET(cpu, &set);
      if (sched_setaffinity(0, sizeof(set), &set) != 0) _exit(125);
    }
    // The game client records its arguments for the test and goes away by itself.
    // (It is the marker() of this launcher as well.)
    setenv("VELK_GAME_ARGS_FILE", (folder_ + "/game-args.txt").c_str(), 1);
    setenv("VELK_GAME_EXIT_AFTER_MS", "3000", 1);
    // Set after the two defaults and overwriting, so a case can replace them. The split is at the
    // first equals sign: "A=b=c" sets A to "b=c".
    for (const std::string& variable : environment) {
      const std::size_t equals = variable.find('=');
      setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

std::optional<int> LauncherProcess::StartAgain(std::chrono::milliseconds timeout,
                                               const std::vector<std::string>& environment) {
  const pid_t pid =
      Spawn(folder_ + "/again-stdout.txt", folder_ + "/again-stderr.txt", environment);
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed process, which would otherwise stay a zombie of the test.
      waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A death by signal becomes 128 plus its number, so SIGSEGV (11) gives 139.
  return 128 + WTERMSIG(status);
}

std::string LauncherProcess::ReadAgainStderr() const {
  return ReadFile(folder_ + "/again-stderr.txt");
}

LauncherProcess::~LauncherProcess() {
  if (IsRunning()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

// A code already recorded is returned at once, and a death by signal yields 128 plus its number.
std::optional<int> LauncherProcess::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exitCode_ && std::chrono::steady_clock::now() < deadline) {
    if (!IsRunning()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return exitCode_;
}

// waitpid reports an ended child only once, so the call that sees the end stores the code and sets
// pid_ to -1; pid() returns -1 from then on.
bool LauncherProcess::IsRunning() {
  if (pid_ <= 0 || exitCode_) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  if (done == pid_ && WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  if (done == pid_ && WIFSIGNALED(status)) exitCode_ = 128 + WTERMSIG(status);
  pid_ = -1;
  return false;
}

std::string LauncherProcess::ReadStdout() const {
  return ReadFile(folder_ + "/stdout.txt");
}
std::string LauncherProcess::ReadStderr() const {
  return ReadFile(folder_ + "/stderr.txt");
}

std::vector<std::string> LauncherProcess::GameStarts() const {
  // The game client numbers its arguments from 1; each start writes "ARG 1 ..." first.
  std::vector<std::string> starts;
  std::istringstream lines(ReadFile(folder_ + "/game-args.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    // "ARG 1 a", "ARG 2 b", "ARG 1 c" give two entries: "a\nARG 2 b" and "c". Lines before the
    // first "ARG 1 " are dropped.
    if (line.rfind("ARG 1 ", 0) == 0) {
      starts.push_back(line.substr(6));
    } else if (!starts.empty()) {
      starts.back() += "\n" + line;
    }
  }
  return starts;
}

}  // namespace gui
