#pragma once

// What every hostile-page case shares: the real launcher started on pages of the test's own
// server, and the three checks that hold whatever a page does. The launcher is still up and a
// skin button still works; nothing changed outside the Documents folder, in the session's
// temporary home or in the deployment folder; and the game client was started at most once.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "artwork/skin_layout.h"
#include "tests/gui/launcher_process.h"
#include "tests/gui/launcher_session.h"
#include "tests/support/file_hash.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x11_probe.h"

namespace hostile {

constexpr const char* LOGIN_PATH = "/zivoziz/velk/login/index.php";
constexpr const char* GAME_PATH = "/velk-comm-new/index.html";
// The browser area and the minimise button, in skin coordinates.
constexpr int AREA_LEFT = artwork::BROWSER_LEFT, AREA_TOP = artwork::BROWSER_TOP;
constexpr int AREA_WIDTH = artwork::BROWSER_WIDTH, AREA_HEIGHT = artwork::BROWSER_HEIGHT;
constexpr int MINIMISE_X = artwork::MINIMIZE_LEFT + artwork::GLYPH_SIZE / 2;
constexpr int MINIMISE_Y = artwork::GLYPH_TOP + artwork::GLYPH_SIZE / 2;

using gui::ColouredPage;
using test_support::FileHash;
using test_support::WaitUntil;

// A JavaScript string literal (in single quotes) that holds `text` exactly.
std::string ScriptString(const std::string& text);

// Every entry below the roots, by path, with what it is: its kind, its mode and, for a file, its
// size and the hash of its bytes, for a link, where it points. An excluded path is left out with
// everything below it; an ignored folder is left out itself, but what it holds is not.
using Snapshot = std::map<std::string, std::string>;
struct SnapshotRules {
  std::set<std::string> excluded;
  std::set<std::string> ignored;
};
Snapshot TakeSnapshot(const std::vector<std::string>& roots, const SnapshotRules& rules);
// What differs between two snapshots, one line per added, removed or changed entry.
std::vector<std::string> SnapshotChanges(const Snapshot& before, const Snapshot& after);

// The processes below `root` (children, their children, and so on) whose command name is `name`
// as the kernel shows it, cut to 15 characters ("WebKitWebProces").
std::vector<pid_t> DescendantsNamed(pid_t root, const std::string& name);

constexpr const char* WEB_PROCESS = "WebKitWebProces";
constexpr const char* NETWORK_PROCESS = "WebKitNetworkPr";

class HostileTest : public ::testing::Test {
 protected:
  // Requires the harness's temporary home and starts every case with an empty Documents folder.
  void SetUp() override;

  // Starts the launcher with all four hosts at the page server (or at `gameHost` for the game
  // page), remembers what the session folders hold, and waits for the launcher's window.
  void Start(const std::string& gameHost = "", gui::Deployment deployment = {});
  // Serves `page` as the login page, starts the launcher as Start does and waits until the
  // centre of the browser area shows `colour`, the page's own. Fails the test when the window or
  // the colour never shows; wrap it in ASSERT_NO_FATAL_FAILURE to end the case then.
  void StartOnLoginPage(const std::string& page, const gui::Rgb& colour,
                        gui::Deployment deployment = {});

  // The three checks that hold in every case, made at the end of it. `gameStartsAllowed` is how
  // many starts of the game client the case itself expects (0 or 1).
  void ExpectContained(std::size_t gameStartsAllowed = 0);
  // The launcher is up, and the minimise button still takes a press and a release: the main
  // window stops being viewable. Leaves the launcher minimised.
  void ExpectResponsive();
  // Nothing changed outside the Documents folder since Start.
  void ExpectNothingWrittenOutsideDocuments();

  // The launcher's own process, found by its executable in the deployment folder; 0 if it is
  // not running.
  pid_t LauncherPid() const;
  // The launcher's web processes and network processes now.
  std::vector<pid_t> WebProcesses() const;
  std::vector<pid_t> NetworkProcesses() const;

  int ScreenX(int areaX) const { return origin.x + AREA_LEFT + areaX; }
  int ScreenY(int areaY) const { return origin.y + AREA_TOP + areaY; }
  gui::Rgb AreaPixel(int x, int y) { return x11.PixelAt(ScreenX(x), ScreenY(y)); }
  // Waits until the centre of the browser area shows the colour.
  bool WaitForAreaColour(int red, int green, int blue,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // How many requests the page server has seen for `path`, with any query.
  std::size_t RequestCount(const std::string& path);
  // The names in the Documents folder now.
  std::set<std::string> DocumentsEntries() const;
  // The recorded inputs of a case, for the report.
  void RecordInputs(std::size_t count);

  // From now on, remembers every top-level window that is mapped, but for the launcher's own
  // windows of now, for NewWindows.
  void WatchForNewWindows();
  // The windows mapped since WatchForNewWindows or the last call, but for the launcher's own.
  std::vector<::Window> NewWindows();
  // Waits until NewWindows has found a window, and returns what it found by then; empty when
  // none came within `timeout`.
  std::vector<::Window> WaitForNewWindows(std::chrono::milliseconds timeout);

  std::string home;
  std::string documents;
  test_support::X11Probe x11;
  test_support::ScriptedServer pages;
  std::unique_ptr<gui::LauncherProcess> launcher;
  gui::Geometry origin;

 private:
  std::vector<std::string> SnapshotRoots() const;
  SnapshotRules Rules() const;

  Snapshot before;
  std::set<::Window> ownWindows;
};

}  // namespace hostile
