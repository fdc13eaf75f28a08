#include "tests/hostile/hostile_session.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include "tests/gui/notification_server.h"

namespace hostile {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The session's notification service for the whole run: the launcher's download notices go to
// it, not to a desktop service that the bus would start on demand and whose windows would lie
// over the launcher on the test's screen.
class NotificationEnvironment : public testing::Environment {
 public:
  void SetUp() override { server = std::make_unique<gui::NotificationServer>(); }
  void TearDown() override { server.reset(); }

 private:
  std::unique_ptr<gui::NotificationServer> server;
};

const testing::Environment* const NOTIFICATION_ENVIRONMENT =
    testing::AddGlobalTestEnvironment(new NotificationEnvironment());

}  // namespace

std::string ScriptString(const std::string& text) {
  std::ostringstream literal;
  literal << '\'';
  for (const unsigned char c : text) {
    if (c == '\\' || c == '\'' || c < 0x20 || c == 0x7f || c == '<' || c == '>') {
      literal << "\\x" << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(c)
              << std::dec;
    } else {
      literal << c;
    }
  }
  literal << '\'';
  return literal.str();
}

Snapshot TakeSnapshot(const std::vector<std::string>& roots, const SnapshotRules& rules) {
  Snapshot snapshot;
  for (const std::string& root : roots) {
    std::error_code code;
    fs::recursive_directory_iterator entries(root, fs::directory_options::none, code);
    for (; !code && entries != fs::recursive_directory_iterator(); entries.increment(code)) {
      const std::string path = entries->path().string();
      if (rules.excluded.count(path) != 0) {
        entries.disable_recursion_pending();
        continue;
      }
      if (rules.ignored.count(path) != 0) continue;
      struct stat status {};
      if (lstat(path.c_str(), &status) != 0) continue;  // gone between listing and looking
      std::ostringstream what;
      what << std::oct << (status.st_mode & 07777) << std::dec << ' ';
      if (S_ISLNK(status.st_mode)) {
        std::error_code unreadable;
        what << "link to " << fs::read_symlink(path, unreadable).string();
      } else if (S_ISDIR(status.st_mode)) {
        what << "folder";
      } else if (S_ISREG(status.st_mode)) {
        what << "file of " << status.st_size << " bytes, " << FileHash(path);
      } else {
        what << "special file";
      }
      snapshot[path] = what.str();
    }
  }
  return snapshot;
}

std::vector<std::string> SnapshotChanges(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> changes;
  for (const auto& [path, what] : after) {
    const auto old = before.find(path);
    if (old == before.end()) {
      changes.push_back("added " + path + ": " + what);
    } else if (old->second != what) {
      changes.push_back("changed " + path + ": " + old->second + " -> " + what);
    }
  }
  for (const auto& [path, what] : before) {
    if (after.count(path) == 0) changes.push_back("removed " + path + ": " + what);
  }
  return changes;
}

namespace {

// The parent and the command name of a process, from /proc/<pid>/stat; the name may hold
// blanks and parentheses, so it is the text between the first "(" and the last ")".
bool ReadProcessStat(pid_t pid, pid_t& parent, std::string& name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  // A process that ends between the open and the read fails the read (ESRCH), which the stream
  // buffer reports by throwing; such a process is simply not there any more.
  try {
    stat.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return false;
  }
  const std::size_t open = stat.find('(');
  const std::size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  name = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  rest >> state >> parent;
  return static_cast<bool>(rest);
}

}  // namespace

std::vector<pid_t> DescendantsNamed(pid_t root, const std::string& name) {
  std::map<pid_t, std::pair<pid_t, std::string>> processes;
  std::error_code code;
  for (const auto& entry : fs::directory_iterator("/proc", code)) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(id));
    pid_t parent = 0;
    std::string command;
    if (ReadProcessStat(pid, parent, command)) processes[pid] = {parent, command};
  }
  std::vector<pid_t> found;
  for (const auto& [pid, process] : processes) {
    if (process.second != name) continue;
    // Walk up the parents; the chain is short (the sandbox adds one or two levels).
    for (pid_t up = process.first; up > 1;) {
      if (up == root) {
        found.push_back(pid);
        break;
      }
      const auto next = processes.find(up);
      if (next == processes.end()) break;
      up = next->second.first;
    }
  }
  return found;
}

void HostileTest::SetUp() {
  const char* homeVariable = std::getenv("HOME");
  ASSERT_TRUE(homeVariable != nullptr &&
              std::string(homeVariable).find("/velk-session.") != std::string::npos)
      << "run under scripts/xvfb-session.sh, which gives a temporary home";
  home = homeVariable;
  // Without a user-dirs entry of the session, the launcher's Documents folder is this one.
  documents = home + "/Documents";
  std::error_code ignored;
  fs::remove_all(documents, ignored);
}

void HostileTest::Start(const std::string& gameHost, gui::Deployment deployment) {
  const std::string host = pages.HostPort();
  deployment.deploymentFile = "[hosts]\nhome=" + host + "\npayment=" + host + "\nlogin=" + host +
                              "\ngame=" + (gameHost.empty() ? host : gameHost) + "\n";
  const std::vector<std::string> sessionRoots{fs::path(home).parent_path().string()};
  before = TakeSnapshot(sessionRoots, Rules());
  launcher = std::make_unique<gui::LauncherProcess>(deployment);
  // The deployment folder is new with the process; what the launcher writes into it comes
  // later, after GTK and the engine have started.
  const Snapshot deploymentFolder = TakeSnapshot({launcher->folder()}, Rules());
  before.insert(deploymentFolder.begin(), deploymentFolder.end());
  auto window = x11.WaitForWindow("VELK", 20s);
  ASSERT_TRUE(window.has_value()) << "stderr: " << launcher->ReadStderr();
  origin = x11.GetGeometry(*window);
}

void HostileTest::StartOnLoginPage(const std::string& page, const gui::Rgb& colour,
                                   gui::Deployment deployment) {
  pages.SetPage(LOGIN_PATH, page);
  Start("", std::move(deployment));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitForAreaColour(colour.red, colour.green, colour.blue))
      << "stderr: " << launcher->ReadStderr();
}

std::vector<std::string> HostileTest::SnapshotRoots() const {
  std::vector<std::string> roots{fs::path(home).parent_path().string()};
  if (launcher) roots.push_back(launcher->folder());
  return roots;
}

namespace {

// A folder that the harness named in an environment variable, or an empty text.
std::string FolderOf(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? value : "";
}

}  // namespace

SnapshotRules HostileTest::Rules() const {
  const std::string session = fs::path(home).parent_path().string();
  const std::string data = FolderOf("XDG_DATA_HOME");
  const std::string runtime = FolderOf("XDG_RUNTIME_DIR");
  SnapshotRules rules;
  rules.excluded = {documents,
                    // The XDG cache, which is the engine's to use, and the harness's own files.
                    FolderOf("XDG_CACHE_HOME"), session + "/display", session + "/xvfb.log",
                    // In the session's runtime folder, the sockets and process notes that the
                    // engine's sandbox and the accessibility bus keep while they run; a desktop
                    // empties the folder when the session ends.
                    runtime + "/.flatpak", runtime + "/webkitgtk", runtime + "/at-spi",
                    // The recording default handler's log, the environment and standard error
                    // it was started with, which the cases read themselves, and what the game
                    // client keeps of its own once the launcher has started it.
                    data + "/opened-addresses.txt", data + "/opened-addresses.txt.environment",
                    data + "/opened-addresses.txt.stderr", data + "/cefsimple",
                    // The launcher's own diagnostic log, where the lines of standard error go.
                    FolderOf("XDG_STATE_HOME") + "/velk-launcher"};
  if (launcher) {
    const std::string folder = launcher->folder();
    // The deployment folder lies in the session's temporary folder, but is compared as a root of
    // its own; the engine's cache, and the files where the test collects the launcher's output
    // and the game client's arguments (the game starts are counted on their own).
    rules.excluded.insert({folder, folder + "/cef/cache", folder + "/stdout.txt",
                           folder + "/stderr.txt", folder + "/game-args.txt"});
    rules.ignored.insert(folder + "/cef");
  }
  return rules;
}

void HostileTest::ExpectContained(std::size_t gameStartsAllowed) {
  ASSERT_TRUE(launcher) << "the launcher was never started";
  const std::size_t starts = launcher->GameStarts().size();
  EXPECT_LE(starts, gameStartsAllowed)
      << "game client starts: " << ::testing::PrintToString(launcher->GameStarts());
  ExpectNothingWrittenOutsideDocuments();
  ExpectResponsive();
}

void HostileTest::ExpectResponsive() {
  ASSERT_TRUE(launcher->IsRunning()) << "the launcher is gone; stderr: " << launcher->ReadStderr();
  ASSERT_EQ(x11.FindWindowsByClass("VELK").size(), 1u) << "the main window is not on screen";
  x11.Click(origin.x + MINIMISE_X, origin.y + MINIMISE_Y);
  // Without a window manager a minimised window is unmapped, with one it is iconic: either way
  // it is no longer viewable.
  EXPECT_TRUE(x11.WaitForNoWindow("VELK", 10s))
      << "the minimise button did nothing; stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(launcher->IsRunning());
}

void HostileTest::ExpectNothingWrittenOutsideDocuments() {
  const std::vector<std::string> changes =
      SnapshotChanges(before, TakeSnapshot(SnapshotRoots(), Rules()));
  EXPECT_TRUE(changes.empty()) << "written outside Documents:\n"
                               << ::testing::PrintToString(changes);
}

pid_t HostileTest::LauncherPid() const {
  if (!launcher) return 0;
  const fs::path executable = fs::path(launcher->folder()) / "velk-launcher";
  std::error_code code;
  for (const auto& process : fs::directory_iterator("/proc", code)) {
    std::error_code unreadable;
    if (fs::read_symlink(process.path() / "exe", unreadable) != executable) continue;
    return static_cast<pid_t>(std::stol(process.path().filename().string()));
  }
  return 0;
}

std::vector<pid_t> HostileTest::WebProcesses() const {
  const pid_t pid = LauncherPid();
  return pid != 0 ? DescendantsNamed(pid, WEB_PROCESS) : std::vector<pid_t>{};
}

std::vector<pid_t> HostileTest::NetworkProcesses() const {
  const pid_t pid = LauncherPid();
  return pid != 0 ? DescendantsNamed(pid, NETWORK_PROCESS) : std::vector<pid_t>{};
}

bool HostileTest::WaitForAreaColour(int red, int green, int blue,
                                    std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] { return gui::SameColour(AreaPixel(AREA_WIDTH / 2, AREA_HEIGHT / 2), red, green, blue); },
      timeout);
}

std::size_t HostileTest::RequestCount(const std::string& path) {
  std::size_t count = 0;
  for (const std::string& request : pages.RequestTargets()) {
    if (request == path || request.rfind(path + "?", 0) == 0) ++count;
  }
  return count;
}

std::set<std::string> HostileTest::DocumentsEntries() const {
  std::set<std::string> names;
  std::error_code code;
  for (const auto& entry : fs::directory_iterator(documents, code)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void HostileTest::WatchForNewWindows() {
  x11.WatchTopLevelMaps();
  ownWindows.clear();
  for (const ::Window window : x11.FindWindowsByClass("VELK")) ownWindows.insert(window);
}

std::vector<::Window> HostileTest::NewWindows() {
  std::vector<::Window> windows;
  for (const ::Window window : x11.TakeMappedTopLevels()) {
    if (ownWindows.count(window) == 0) windows.push_back(window);
  }
  return windows;
}

std::vector<::Window> HostileTest::WaitForNewWindows(std::chrono::milliseconds timeout) {
  std::vector<::Window> found;
  WaitUntil(
      [&] {
        for (const ::Window window : NewWindows()) found.push_back(window);
        return !found.empty();
      },
      timeout);
  return found;
}

void HostileTest::RecordInputs(std::size_t count) {
  RecordProperty("inputs", static_cast<int>(count));
  std::printf("[ inputs   ] %zu\n", count);
}

}  // namespace hostile
