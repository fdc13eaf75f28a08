/*
 * Runs a Windows program under wine64 in a temporary folder and collects its exit code and output.
 * The constructor fills root_ with a copied prefix and a deploy folder. Start, StartAgain and
 * RunProgram all launch through Spawn, which takes its variables from Environment, so their
 * processes share that prefix. Start keeps its process in pid_ for WaitForExit and IsRunning,
 * which record the result in exitCode_; the other two wait for their own child before they return.
 * The destructor stops the prefix's wineserver before it deletes root_.
 */
#include "tests/wine_gui/wine_launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace wine_gui {
namespace {

namespace fs = std::filesystem;

// An unset and an empty VELK_WINE64 both select the default path.
std::string Wine64() {
  const char* wine = std::getenv("VELK_WINE64");
  return wine != nullptr && *wine != '\0' ? wine : "/usr/lib/wine/wine64";
}

// Taken from the folder of wine64, so an override moves both: /opt/w/bin/wine64 gives
// /opt/w/bin/wineserver.
std::string WineServer() {
  return fs::path(Wine64()).parent_path() / "wineserver";
}

// Runs a Linux command to its end with the given environment; its exit status, or -1.
int RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  // The pointers borrow the strings of argv and environment, which must stay alive and unchanged
  // until posix_spawn returns.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does no PATH search, so argv[0] has to be a path such as /bin/cp.
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Death by a signal also gives -1, so a caller that compares with 0 sees it as a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// waitpid has no timeout of its own, so this polls every 50 ms. Nothing comes back on timeout, on
// a waitpid error and when a signal ended the process.
std::optional<int> WaitForPid(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return std::nullopt;
    }
    // The deadline is tested after waitpid, so even a zero timeout looks at the process once.
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

std::string WindowsBuildPath(const std::string& relative) {
  return std::string(VELK_WINDOWS_BUILD_DIR) + "/" + relative;
}

std::string SourcePath(const std::string& relative) {
  return std::string(VELK_SOURCE_DIR) + "/" + relative;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

WineLauncher::WineLauncher(const WineDeployment& deployment)
    : environment_(deployment.environment) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velk-wine-case.XXXXXX";
  // mkdtemp overwrites the six X characters in place, so pattern holds the real folder name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a case folder");
  root_ = pattern;
  prefix_ = root_ + "/prefix";

  // A prefix of the case's own: its wineserver, its registry (the URL handler), its user's
  // application data (the log, the single-instance state) are the case's alone.
  const std::string prepared = WindowsBuildPath("wine-prefix");
  // A prefix folder without this marker counts as not prepared.
  if (!fs::exists(prepared + "/.velk-prefix-ready")) {
    throw std::runtime_error("no prepared Wine prefix at " + prepared +
                             " (the windows.wine_prefix test makes it)");
  }
  // prefix_ must not exist yet: cp would then put the copy inside it, as prefix/wine-prefix. The
  // -a keeps the prefix's symbolic links as links.
  if (RunToEnd({"/bin/cp", "-a", prepared, prefix_}, {"PATH=/usr/bin:/bin"}) != 0) {
    throw std::runtime_error("cannot copy the Wine prefix");
  }

  // The launcher's folder as a player gets it: the executable, the artwork, deployment.ini and
  // game\, and nothing of what the build keeps beside them.
  const fs::path built = WindowsBuildPath("launcher");
  const fs::path deploy = deployFolder();
  fs::create_directories(deploy / "game");
  for (const fs::directory_entry& entry : fs::directory_iterator(built)) {
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    // Subfolders are skipped, which is why game/README.txt is copied separately below. The
    // extension match is case-sensitive: logo.png is taken, logo.PNG is not.
    if (entry.is_regular_file() &&
        (name == "velk-launcher.exe" || name == "deployment.ini" || extension == ".png")) {
      fs::copy_file(entry.path(), deploy / name);
    }
  }
  fs::copy_file(built / "game" / "README.txt", deploy / "game" / "README.txt");
  if (!deployment.deploymentFile.empty()) {
    // Has to follow the copy loop, as copy_file fails on an existing target. The temporary stream
    // closes at the end of the statement, so the content is on file before any launch.
    std::ofstream(deploy / "deployment.ini", std::ios::binary | std::ios::trunc)
        << deployment.deploymentFile;
  }
  if (!deployment.engineModule.empty()) {
    fs::copy_file(deployment.engineModule, deploy / "velk-engine-webview2.dll");
  }
  // copy_file throws when the target exists, so a name already placed in the deploy folder cannot
  // be listed here again.
  for (const std::string& file : deployment.besideExecutable) {
    fs::copy_file(file, deploy / fs::path(file).filename());
  }
  if (!deployment.gameClient.empty()) {
    fs::copy_file(deployment.gameClient, deploy / "game" / "cefsimple.exe");
  }
  if (!deployment.urlHandler.empty()) {
    const int status =
        RunToEnd({"/bin/bash", SourcePath("tests/support/windows/register-url-handler.sh"), prefix_,
                  deployment.urlHandler},
                 Environment());
    if (status != 0) throw std::runtime_error("cannot register the URL handler");
  }
}

WineLauncher::~WineLauncher() {
  if (pid_ > 0 && !exitCode_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // Every Wine process of the prefix, the launcher's children and Wine's own helpers included.
  RunToEnd({WineServer(), "-k"}, Environment());
  // -k asks the server to end and -w waits until it has, so that it no longer writes to the prefix
  // during the removal.
  RunToEnd({WineServer(), "-w"}, Environment());
  std::error_code error;
  // remove_all deletes symbolic links without following them, which matters because a prefix's
  // drive links can point at the host's root. The error_code form keeps a failed removal from
  // throwing out of the destructor.
  fs::remove_all(root_, error);
}

std::vector<std::string> WineLauncher::Environment() const {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Only the start of the entry is tested: WINEARCH=win64 is dropped, VELK_WINE64=... is kept.
    if (text.rfind("WINE", 0) == 0) continue;
    env.push_back(text);
  }
  env.push_back("WINEPREFIX=" + prefix_);
  env.push_back("WINEDEBUG=-all");
  // An empty value disables a DLL as d does. Without mscoree and mshtml Wine does not offer to
  // install Mono or Gecko, and without winemenubuilder.exe it adds no menu entries to the host's
  // desktop.
  env.push_back("WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d");
  for (std::string entry : environment_) {
    // Replaces every occurrence: with root_ /tmp/c, A={root}/x:{root}/y becomes
    // A=/tmp/c/x:/tmp/c/y. The 6 is the length of the placeholder.
    for (std::size_t at; (at = entry.find("{root}")) != std::string::npos;) {
      entry.replace(at, 6, root_);
    }
    env.push_back(entry);
  }
  return env;
}

// Returns without waiting, -1 when the launch failed; the caller has to wait for the process.
pid_t WineLauncher::Spawn(const std::vector<std::string>& argv, const std::string& out,
                          const std::string& err) const {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is at its end from the start, so a program that reads it cannot block.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Changes the folder of the child alone; the test process keeps its own.
  posix_spawn_file_actions_addchdir_np(&actions, deployFolder().c_str());
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // Needs a named local, since env points into its strings until posix_spawn returns.
  const std::vector<std::string> environment = Environment();
  std::vector<char*> env;
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  pid_t pid = -1;
  const int result = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? pid : -1;
}

void WineLauncher::Start(const std::string& name) {
  pid_ = Spawn({Wine64(), deployFolder() + "/velk-launcher.exe"},
               root_ + "/" + name + "-stdout.txt", root_ + "/" + name + "-stderr.txt");
  // ASSERT_GT returns from the enclosing function, so Start must stay void. It ends only Start:
  // the caller goes on with pid_ at -1, for which IsRunning gives false and WaitForExit nothing.
  ASSERT_GT(pid_, 0) << "cannot start " << Wine64();
}

std::optional<int> WineLauncher::WaitForExit(std::chrono::milliseconds timeout) {
  // A process can be waited for only once, so a known code is returned again without waiting.
  // After a timeout exitCode_ is still empty and a further call waits anew.
  if (!exitCode_ && pid_ > 0) exitCode_ = WaitForPid(pid_, timeout);
  return exitCode_;
}

bool WineLauncher::IsRunning() {
  if (exitCode_ || pid_ <= 0) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  // This waitpid consumed the exit status, so it is stored here for a later WaitForExit.
  if (done == pid_ && WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  return false;
}

// Uses a local pid and leaves pid_ and exitCode_ to the first start. The output is readable as
// ReadStdout("again"), and each call overwrites it.
std::optional<int> WineLauncher::StartAgain(std::chrono::milliseconds timeout) {
  const pid_t again = Spawn({Wine64(), deployFolder() + "/velk-launcher.exe"},
                            root_ + "/again-stdout.txt", root_ + "/again-stderr.txt");
  if (again <= 0) return std::nullopt;
  std::optional<int> code = WaitForPid(again, timeout);
  if (!code) {
    kill(again, SIGKILL);
    waitpid(again, nullptr, 0);
  }
  return code;
}

std::optional<std::string> WineLauncher::RunProgram(const std::vector<std::string>& argv,
                                                    std::chrono::milliseconds timeout) {
  // Counts over all launchers of the test process, so output files are program-1.txt,
  // program-2.txt and so on, while program-errors.txt holds only the latest run in its folder.
  static int runs = 0;
  const std::string out = root_ + "/program-" + std::to_string(++runs) + ".txt";
  std::vector<std::string> command = {Wine64()};
  command.insert(command.end(), argv.begin(), argv.end());
  const pid_t pid = Spawn(command, out, root_ + "/program-errors.txt");
  if (pid <= 0) return std::nullopt;
  const std::optional<int> code = WaitForPid(pid, timeout);
  if (!code) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  // An empty string therefore means a successful run that printed nothing.
  if (*code != 0) return std::nullopt;
  return ReadWholeFile(out);
}

std::string WineLauncher::ReadStdout(const std::string& name) const {
  return ReadWholeFile(root_ + "/" + name + "-stdout.txt");
}

std::string WineLauncher::ReadStderr(const std::string& name) const {
  return ReadWholeFile(root_ + "/" + name + "-stderr.txt");
}

std::string WineLauncher::ReadLog() const {
  std::error_code error;
  // The Wine user's name is not known here, so the first user folder that has a log is taken. With
  // the error_code form a missing users folder gives an empty loop and an empty result.
  for (const fs::directory_entry& user :
       fs::directory_iterator(prefix_ + "/drive_c/users", error)) {
    const fs::path log = user.path() / "AppData/Local/velk-launcher/launcher.log";
    if (fs::exists(log)) return ReadWholeFile(log);
  }
  return std::string();
}

}  // namespace wine_gui
