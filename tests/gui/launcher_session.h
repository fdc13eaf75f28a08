#pragma once

// What a GUI test of the running launcher shares: the deployment's endpoints on a test server,
// single-colour pages that a screenshot can find, a fixture that starts the launcher and reads
// the browser area of the screen, its pixels and its text, and one that starts it on a login
// page of the test's own page server.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "artwork/skin_layout.h"
#include "tests/gui/launcher_process.h"
#include "tests/gui/run_command.h"
#include "tests/support/scripted_server.h"
#include "tests/support/x11_probe.h"

namespace gui {

using test_support::Geometry;
using test_support::Rgb;
using test_support::SameColour;
using test_support::X11Probe;

constexpr const char* LOGIN_PATH = "/zivoziz/velk/login/index.php";
constexpr const char* GAME_PATH = "/velk-comm-new/index.html";
// The browser area, in skin coordinates.
constexpr int AREA_LEFT = artwork::BROWSER_LEFT, AREA_TOP = artwork::BROWSER_TOP;
constexpr int AREA_WIDTH = artwork::BROWSER_WIDTH, AREA_HEIGHT = artwork::BROWSER_HEIGHT;

// A deployment file whose four hosts are `host`.
inline std::string DeploymentFor(const std::string& host) {
  return "[hosts]\nhome=" + host + "\npayment=" + host + "\nlogin=" + host + "\ngame=" + host +
         "\n";
}

// A deployment file whose login and game pages are at `host`, and whose home and payment pages
// are at names that lead nowhere, so only the login page ever loads.
inline std::string LoginDeploymentFor(const std::string& host) {
  return "[hosts]\nhome=home.test\npayment=pay.test\nlogin=" + host + "\ngame=" + host + "\n";
}

// A page of one colour, so that a screenshot tells where it shows.
inline std::string ColouredPage(const std::string& colour, const std::string& body = "") {
  return "<html><body style='margin:0;background:" + colour + ";height:100vh'>" + body +
         "</body></html>";
}

// True when a shown pixel is the colour, within the rounding of the screen's depth.
inline bool SameColour(const Rgb& shown, int red, int green, int blue) {
  return SameColour(shown, Rgb{red, green, blue});
}

class LauncherSessionTest : public ::testing::Test {
 protected:
  // Starts the launcher on a deployment whose four hosts are `host`, and waits for its window.
  void Start(const std::string& host, Deployment deployment = {}) {
    deployment.deploymentFile = DeploymentFor(host);
    launcher = std::make_unique<LauncherProcess>(deployment);
    auto window = x11.WaitForWindow("VELK", std::chrono::seconds(20));
    ASSERT_TRUE(window.has_value()) << "stderr: " << launcher->ReadStderr();
    origin = x11.GetGeometry(*window);
  }

  // Screen coordinates of a point of the browser area.
  int ScreenX(int areaX) const { return origin.x + AREA_LEFT + areaX; }
  int ScreenY(int areaY) const { return origin.y + AREA_TOP + areaY; }
  Rgb AreaPixel(int x, int y) { return x11.PixelAt(ScreenX(x), ScreenY(y)); }

  // Waits until the browser area shows the colour at the point (its centre by default).
  bool WaitForAreaColour(int red, int green, int blue, int x = AREA_WIDTH / 2,
                         int y = AREA_HEIGHT / 2,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (SameColour(AreaPixel(x, y), red, green, blue)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Selects the whole page the browser shows and copies it, as a player would, after a click at
  // a point of the area that holds nothing to follow. Returns the copied text.
  std::string CopyShownText(int x, int y) {
    x11.Click(ScreenX(x), ScreenY(y));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    RunCommand("xdotool key ctrl+a");
    RunCommand("xdotool key ctrl+c");
    return x11.ReadClipboardText(std::chrono::seconds(5)).value_or("");
  }

  // Waits until the copied page holds `text`, copying it again while it does not: until a page
  // has drawn, the browser area may still show the skin beneath. Returns the last copy.
  std::string WaitForShownText(const std::string& text,
                               std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string shown;
    while (std::chrono::steady_clock::now() < deadline) {
      shown = CopyShownText(AREA_WIDTH - 5, AREA_HEIGHT - 5);
      if (shown.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return shown;
  }

  // Waits until the game client was started `count` times and returns what it received.
  std::vector<std::string> WaitForGameStarts(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (launcher->GameStarts().size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return launcher->GameStarts();
  }

  X11Probe x11;
  std::unique_ptr<LauncherProcess> launcher;
  Geometry origin;
};

// The launcher on the login page of the test's page server, whose home and payment pages lead
// nowhere (LoginDeploymentFor), and its main window, for the cases that work the skin.
class LoginPageSessionTest : public ::testing::Test {
 protected:
  // Serves `loginPage`, starts the launcher from `deployment` with the page server's hosts, and
  // waits for its main window, whose place is then in `origin`. Fails the test when no window
  // shows within 20 s.
  void StartOnLoginPage(const std::string& loginPage, Deployment deployment = {}) {
    pages.SetPage(LOGIN_PATH, loginPage);
    deployment.deploymentFile = LoginDeploymentFor(pages.HostPort());
    launcher = std::make_unique<LauncherProcess>(deployment);
    auto window = x11.WaitForWindow("VELK", std::chrono::seconds(20));
    ASSERT_TRUE(window.has_value()) << "stderr: " << launcher->ReadStderr();
    mainWindow = *window;
    origin = x11.GetGeometry(mainWindow);
  }

  X11Probe x11;
  test_support::ScriptedServer pages;
  std::unique_ptr<LauncherProcess> launcher;
  ::Window mainWindow = 0;
  Geometry origin;
};

}  // namespace gui
