// Without a render node the launcher's own process starts no EGL, while its web processes do,
// the page looks exactly as it does when the launcher's process has EGL too, and neither the
// game client nor the default web browser inherits the launcher's hiding of the EGL vendors.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/gui/launcher_session.h"
#include "tests/gui/running_processes.h"
#include "tests/gui/url_recorder.h"
#include "tests/support/scripted_server.h"

namespace gui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// With the library path that has WebKit's processes find the speech synthesis stand-ins, which
// the player's programs must not inherit either.
constexpr const char* HIDING_VARIABLES[] = {"__EGL_VENDOR_LIBRARY_DIRS",
                                            "VELK_HIDDEN_EGL_VENDOR_DIRS", "LD_LIBRARY_PATH",
                                            "VELK_SPEECH_STAND_INS"};

bool HasRenderNode() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

// Whether the process maps Mesa's EGL vendor library, which GLVND loads when EGL starts.
bool MapsMesaEgl(pid_t pid) {
  return ReadWhole("/proc/" + std::to_string(pid) + "/maps").find("libEGL_mesa") !=
         std::string::npos;
}

class EglVendorTest : public LauncherSessionTest {};

// A page with text, gradients, rounded corners, a transformed box and a canvas drawing, so that a
// different compositing or rasterising path would show in its pixels.
std::string DetailedPage() {
  return "<html><body style='margin:0;background:linear-gradient(135deg,#1b2838,#4a6fa5);"
         "height:100vh;font:16px sans-serif;color:#f0e0c0'>"
         "<div style='position:absolute;left:40px;top:30px;width:200px;height:90px;"
         "border-radius:18px;background:rgba(255,200,80,0.6);box-shadow:0 6px 14px #000'>"
         "登录 Login 0123</div>"
         "<div style='position:absolute;left:300px;top:60px;width:120px;height:120px;"
         "background:#c04060;transform:rotate(17deg);opacity:0.8'></div>"
         "<canvas id=c width=200 height=120 style='position:absolute;left:40px;top:180px'>"
         "</canvas><script>const g=document.getElementById('c').getContext('2d');"
         "g.fillStyle='#20a060';g.beginPath();g.arc(100,60,50,0,6.3);g.fill();"
         "g.strokeStyle='#fff';g.lineWidth=3;g.strokeRect(10,10,180,100);</script>"
         "<div style='position:absolute;left:2px;top:2px;width:6px;height:6px;"
         "background:#123456'></div></body></html>";
}

TEST_F(EglVendorTest, OnlyWebProcessesStartEglAndThePageLooksTheSameWithAndWithout) {
  if (HasRenderNode()) GTEST_SKIP() << "a render node: the EGL vendors are not hidden here";
  test_support::ScriptedServer pages;
  pages.SetPage(LOGIN_PATH, DetailedPage());
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    bool hidden;
  };
  // Naming the system's own vendor folder is the user's choice of vendors, which the launcher
  // leaves alone: EGL then starts in the launcher's process as it did before.
  const Case cases[] = {
      {"hidden", {}, true},
      {"the system's vendors named",
       {"__EGL_VENDOR_LIBRARY_DIRS=/usr/share/glvnd/egl_vendor.d"},
       false},
  };
  std::vector<std::vector<Rgb>> shots;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deployment deployment;
    deployment.environment = c.environment;
    Start(pages.HostPort(), deployment);
    ASSERT_TRUE(WaitForAreaColour(0x12, 0x34, 0x56, 4, 4)) << "stderr: " << launcher->ReadStderr();
    // The canvas and the shadows have drawn, and every later frame is the same.
    std::this_thread::sleep_for(1500ms);
    const Geometry area{origin.x + AREA_LEFT, origin.y + AREA_TOP, AREA_WIDTH, AREA_HEIGHT};
    shots.push_back(x11.PixelsIn(area));
    EXPECT_EQ(MapsMesaEgl(launcher->pid()), !c.hidden) << "the launcher's own process";
    // The web process got its vendors back and started EGL.
    const std::vector<pid_t> webProcesses = ProcessesOf(*launcher, "WebKitWebProcess");
    ASSERT_FALSE(webProcesses.empty());
    EXPECT_TRUE(MapsMesaEgl(webProcesses[0])) << "the web process";
    EXPECT_TRUE(launcher->IsRunning());
    launcher.reset();
    EXPECT_TRUE(x11.WaitForNoWindow("VELK", 5s));
  }
  ASSERT_EQ(shots.size(), 2u);
  ASSERT_EQ(shots[0].size(), shots[1].size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < shots[0].size(); ++i) {
    if (!SameColour(shots[0][i], shots[1][i], 0)) ++differing;
  }
  EXPECT_EQ(differing, 0u) << "pixels that differ, of " << shots[0].size();
}

TEST_F(EglVendorTest, TheGameClientAndTheDefaultBrowserInheritNoHiding) {
  if (HasRenderNode()) GTEST_SKIP() << "a render node: the EGL vendors are not hidden here";
  UrlRecorder recorder;
  test_support::ScriptedServer pages;
  // A popup goes to the default web browser; then the page leads on to the game page.
  pages.SetPage(LOGIN_PATH,
                ColouredPage("#204a30", "<script>window.open('http://" + pages.HostPort() +
                                            "/elsewhere');setTimeout(function(){"
                                            "location.replace('" +
                                            std::string(GAME_PATH) + "')}, 2000)</script>"));
  pages.SetPage(GAME_PATH, ColouredPage("#602040"));
  Start(pages.HostPort());
  // The web processes do carry it: the launcher hid the vendors for its own processes.
  ASSERT_TRUE(WaitForAreaColour(0x20, 0x4a, 0x30)) << "stderr: " << launcher->ReadStderr();
  const std::vector<pid_t> webProcesses = ProcessesOf(*launcher, "WebKitWebProcess");
  ASSERT_FALSE(webProcesses.empty());
  EXPECT_NE(EnvironmentOf(webProcesses[0]).find("\nVELK_HIDDEN_EGL_VENDOR_DIRS="),
            std::string::npos);

  ASSERT_EQ(recorder.WaitForOpened(1, 20000).size(), 1u) << launcher->ReadStderr();
  const std::string browserEnvironment = "\n" + recorder.LastEnvironment();
  ASSERT_EQ(WaitForGameStarts(1, 20s).size(), 1u) << launcher->ReadStderr();
  const std::vector<pid_t> games = ProcessesOf(*launcher, "cefsimple");
  ASSERT_EQ(games.size(), 1u) << "the game client is still running";
  const std::string gameEnvironment = EnvironmentOf(games[0]);
  for (const char* variable : HIDING_VARIABLES) {
    SCOPED_TRACE(variable);
    EXPECT_EQ(gameEnvironment.find("\n" + std::string(variable) + "="), std::string::npos);
    EXPECT_EQ(browserEnvironment.find("\n" + std::string(variable) + "="), std::string::npos);
  }
  EXPECT_EQ(launcher->WaitForExit(15s), 0);
}

}  // namespace
}  // namespace gui
