// The diagnostic log: the real launcher's lines reach standard error and the log file under the
// XDG state folder, the file is rotated past its bound, and a log that cannot be kept safely is
// not kept, at the cost of one line, the launcher running as before.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/gui/launcher_process.h"
#include "tests/gui/url_recorder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "tests/support/x11_probe.h"

namespace gui {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::TempFolder;
using test_support::WaitUntil;
using test_support::X11Probe;

// The launcher's bound on the log, past which it becomes the old one.
constexpr std::size_t LOG_BOUND = std::size_t{1} << 20;
// A deployment file the launcher refuses with one line naming the file.
constexpr const char* BAD_DEPLOYMENT_FILE = "home www.example.com\n";
constexpr const char* BAD_DEPLOYMENT_LINE = "/deployment.ini is not a key file";
constexpr const char* NO_LOG_LINE = "velk-launcher: no log file at ";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

int Mode(const fs::path& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A launcher, without its engine module, whose deployment file is refused with one line, with
// `environment` (its state folder) beside the test's own.
std::unique_ptr<LauncherProcess> StartLauncher(const std::vector<std::string>& environment) {
  Deployment deployment;
  deployment.withEngineModule = false;
  deployment.deploymentFile = BAD_DEPLOYMENT_FILE;
  deployment.environment = environment;
  return std::make_unique<LauncherProcess>(deployment);
}

}  // namespace

// The line reaches standard error once and the log file once, the file and the folder it made
// for the user alone, under $XDG_STATE_HOME or, without an absolute one, ~/.local/state; and a
// line written as the launcher ends is in the file too.
TEST(DiagnosticLogTest, ALineReachesStandardErrorAndTheFileMadeForTheUserAlone) {
  TempFolder temp;
  const fs::path home = temp.path() / "home";
  fs::create_directories(home);
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    fs::path folder;
  };
  const Case cases[] = {
      {"XDG_STATE_HOME",
       {"XDG_STATE_HOME=" + (temp.path() / "state").string()},
       temp.path() / "state/velk-launcher"},
      {"a relative XDG_STATE_HOME",
       {"XDG_STATE_HOME=state", "HOME=" + home.string()},
       home / ".local/state/velk-launcher"},
  };
  std::vector<std::unique_ptr<LauncherProcess>> launchers;
  for (const Case& c : cases) launchers.push_back(StartLauncher(c.environment));
  X11Probe x11;
  ASSERT_TRUE(WaitUntil([&] { return x11.FindWindowsByClass("VELK").size() == 2; }, 20s));
  for (std::size_t i = 0; i < launchers.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    LauncherProcess& launcher = *launchers[i];
    const fs::path log = cases[i].folder / "launcher.log";
    const std::string line = launcher.folder() + BAD_DEPLOYMENT_LINE;
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(log).find(line) != std::string::npos; }, 10s))
        << "log: " << ReadFile(log) << "\nstderr: " << launcher.ReadStderr();
    EXPECT_EQ(Count(launcher.ReadStderr(), line), 1u) << launcher.ReadStderr();
    EXPECT_EQ(Count(ReadFile(log), line), 1u) << ReadFile(log);
    EXPECT_EQ(Mode(log), 0600);
    EXPECT_EQ(Mode(cases[i].folder), 0700);
    // The end's own line is written just before the process ends: it still reaches the file.
    ASSERT_EQ(kill(launcher.pid(), SIGTERM), 0);
    EXPECT_TRUE(launcher.WaitForExit(10s).has_value());
    EXPECT_NE(ReadFile(log).find("velk-launcher: ending on signal 15\n"), std::string::npos)
        << ReadFile(log);
    EXPECT_NE(launcher.ReadStderr().find("velk-launcher: ending on signal 15\n"),
              std::string::npos);
  }
}

// A program the desktop starts for a link (a web browser that was not running) may outlive the
// launcher: like the game client, it gets the standard error the launcher was given, never the
// log's pipe, which ends with the launcher (a write there would then fail, or end a program that
// does not ignore SIGPIPE).
TEST(DiagnosticLogTest, TheDefaultHandlerGetsTheOriginalStandardErrorNotTheLogsPipe) {
  TempFolder temp;
  UrlRecorder recorder;
  std::unique_ptr<LauncherProcess> launcher =
      StartLauncher({"XDG_STATE_HOME=" + (temp.path() / "state").string()});
  X11Probe x11;
  const auto window = x11.WaitForWindow("VELK", 20s);
  ASSERT_TRUE(window.has_value()) << launcher->ReadStderr();
  const auto origin = x11.GetGeometry(*window);
  const fs::path log = temp.path() / "state/velk-launcher/launcher.log";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(log); }, 10s)) << launcher->ReadStderr();
  // With the log kept, the launcher's own descriptor 2 is the log's pipe.
  std::error_code unreadable;
  const std::string logPipe =
      fs::read_symlink("/proc/" + std::to_string(launcher->pid()) + "/fd/2", unreadable);
  ASSERT_EQ(logPipe.rfind("pipe:", 0), 0u) << logPipe;
  std::this_thread::sleep_for(300ms);
  x11.Click(origin.x + 470, origin.y + 181);  // 官网
  ASSERT_EQ(recorder.WaitForOpened(1, 10000).size(), 1u) << launcher->ReadStderr();
  const std::string handlerStandardError = recorder.LastStandardError();
  EXPECT_FALSE(handlerStandardError.empty());
  EXPECT_NE(handlerStandardError, logPipe) << "the handler writes into the log's pipe";
}

// The line of a launcher that ends at once, before any window (no display), is written just
// before the process ends: the end waits for it to reach the file and standard error.
TEST(DiagnosticLogTest, TheLineOfALauncherThatEndsAtOnceIsInTheFile) {
  TempFolder temp;
  const fs::path log = temp.path() / "velk-launcher/launcher.log";
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    Deployment deployment;
    deployment.environment = {"XDG_STATE_HOME=" + temp.path().string(), "DISPLAY="};
    LauncherProcess launcher(deployment);
    EXPECT_EQ(launcher.WaitForExit(10s), 1);
    EXPECT_EQ(Count(ReadFile(log), "velk-launcher: cannot open an X11 display"),
              static_cast<std::size_t>(run + 1))
        << ReadFile(log);
    EXPECT_NE(launcher.ReadStderr().find("velk-launcher: cannot open an X11 display"),
              std::string::npos);
  }
}

// Past the bound, at start or with a line written while running, the log becomes launcher.log.1
// (the one before that is gone) and a new one begins: never more than the two files.
TEST(DiagnosticLogTest, TheLogIsRotatedPastItsBound) {
  struct Case {
    const char* what;
    std::size_t fill;
    bool rotatedBeforeTheLine;
  };
  const Case cases[] = {
      {"past the bound at start", LOG_BOUND + 100, true},
      {"passing the bound while running", LOG_BOUND - 10, false},
  };
  TempFolder temp;
  std::vector<std::unique_ptr<LauncherProcess>> launchers;
  std::vector<fs::path> folders;
  std::vector<std::string> fills;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const fs::path state = temp.path() / ("state" + std::to_string(i));
    folders.push_back(state / "velk-launcher");
    fs::create_directories(folders.back());
    std::string fill;
    while (fill.size() < cases[i].fill) fill += "an older launcher's line\n";
    fill.resize(cases[i].fill - 1);
    fill += "\n";
    fills.push_back(fill);
    WriteFile(folders.back() / "launcher.log", fill);
    WriteFile(folders.back() / "launcher.log.1", "the oldest log\n");
    launchers.push_back(StartLauncher({"XDG_STATE_HOME=" + state.string()}));
  }
  X11Probe x11;
  ASSERT_TRUE(WaitUntil([&] { return x11.FindWindowsByClass("VELK").size() == 2; }, 20s));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string line = launchers[i]->folder() + BAD_DEPLOYMENT_LINE;
    const fs::path log = folders[i] / "launcher.log";
    const fs::path old = folders[i] / "launcher.log.1";
    const fs::path lineFile = cases[i].rotatedBeforeTheLine ? log : old;
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(lineFile).find(line) != std::string::npos; }, 10s))
        << "stderr: " << launchers[i]->ReadStderr();
    const std::string oldText = ReadFile(old);
    EXPECT_TRUE(oldText.compare(0, fills[i].size(), fills[i]) == 0)
        << "the old log is not the filled one; it holds " << oldText.size() << " bytes";
    EXPECT_EQ(oldText.find("the oldest log"), std::string::npos);
    const std::string logText = ReadFile(log);
    EXPECT_LT(logText.size(), LOG_BOUND);
    EXPECT_EQ(logText.find("an older launcher's line"), std::string::npos) << "not rotated";
    EXPECT_EQ(Names(folders[i]), (std::vector<std::string>{"launcher.log", "launcher.log.1"}));
    EXPECT_EQ(Mode(log), 0600);
  }
}

// A log that cannot be kept safely is not kept: a link at the log's path or in place of its
// folder is never followed, and a state folder that cannot hold the log costs one line. Either
// way standard error carries the launcher's lines as before and the launcher runs.
TEST(DiagnosticLogTest, ALogThatCannotBeKeptSafelyCostsOneLineAndNothingElse) {
  TempFolder temp;
  const fs::path elsewhere = temp.path() / "elsewhere";
  fs::create_directories(elsewhere);
  WriteFile(elsewhere / "victim", "untouched\n");
  struct Case {
    const char* what;
    std::function<void(const fs::path& state)> breakIt;
  };
  std::vector<Case> cases = {
      {"a link at the log's path to a file",
       [&](const fs::path& state) {
         fs::create_directories(state / "velk-launcher");
         fs::create_symlink(elsewhere / "victim", state / "velk-launcher/launcher.log");
       }},
      {"a link at the log's path to no file",
       [&](const fs::path& state) {
         fs::create_directories(state / "velk-launcher");
         fs::create_symlink(elsewhere / "made", state / "velk-launcher/launcher.log");
       }},
      {"a link in place of the log's folder",
       [&](const fs::path& state) {
         fs::create_directories(state);
         fs::create_directory_symlink(elsewhere, state / "velk-launcher");
       }},
      {"a file in place of the state folder",
       [&](const fs::path& state) { WriteFile(state, "not a folder\n"); }},
      {"a file in place of the log's folder",
       [&](const fs::path& state) {
         fs::create_directories(state);
         WriteFile(state / "velk-launcher", "not a folder\n");
       }},
  };
  // The superuser writes into any folder whatever its mode.
  if (geteuid() != 0) {
    cases.push_back({"a state folder the user cannot write", [&](const fs::path& state) {
                       fs::create_directories(state);
                       fs::permissions(state, fs::perms::owner_read | fs::perms::owner_exec);
                     }});
  }
  std::vector<std::unique_ptr<LauncherProcess>> launchers;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const fs::path state = temp.path() / ("state" + std::to_string(i));
    cases[i].breakIt(state);
    launchers.push_back(StartLauncher({"XDG_STATE_HOME=" + state.string()}));
  }
  X11Probe x11;
  EXPECT_TRUE(WaitUntil([&] { return x11.FindWindowsByClass("VELK").size() == cases.size(); }, 20s))
      << "not every launcher showed its window";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string line = launchers[i]->folder() + BAD_DEPLOYMENT_LINE;
    EXPECT_TRUE(
        WaitUntil([&] { return launchers[i]->ReadStderr().find(line) != std::string::npos; }, 10s))
        << launchers[i]->ReadStderr();
    const std::string errors = launchers[i]->ReadStderr();
    EXPECT_EQ(Count(errors, NO_LOG_LINE), 1u) << errors;
    EXPECT_EQ(Count(errors, line), 1u) << errors;
    EXPECT_TRUE(launchers[i]->IsRunning());
  }
  EXPECT_EQ(ReadFile(elsewhere / "victim"), "untouched\n");
  EXPECT_EQ(Names(elsewhere), std::vector<std::string>{"victim"});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    fs::permissions(temp.path() / ("state" + std::to_string(i)), fs::perms::owner_all,
                    fs::perm_options::add | fs::perm_options::nofollow);
  }
}

}  // namespace gui
