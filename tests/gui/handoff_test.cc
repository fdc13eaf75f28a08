// The launcher's whole job on a real X server with the real engine: the login page in the
// browser area, a login typed as a user would, the game client started once with the game
// page's address, and the launcher gone. Pages come from the demo server or from the test's own
// page server on 127.0.0.1.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "artwork/skin_layout.h"
#include "demo/tests/server_process.h"
#include "platform/image.h"
#include "tests/gui/launcher_session.h"
#include "tests/gui/run_command.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x11_probe.h"

namespace gui {

using test_support::Rgb;
using test_support::SameColour;

namespace {

using namespace std::chrono_literals;

class HandOffTest : public LauncherSessionTest {};

// The skin's background at a point of the browser area, decoded as the launcher decodes it.
// Nothing is drawn over the background there, and it is opaque, so its premultiplied colour is
// the colour on screen.
Rgb SkinAreaPixel(const platform::Image& background, int x, int y) {
  const std::uint32_t pixel =
      background.pixels[static_cast<std::size_t>(AREA_TOP + y) * background.width + AREA_LEFT + x];
  return Rgb{static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
             static_cast<int>(pixel & 0xff)};
}

TEST_F(HandOffTest, ATypedLoginStartsTheGameOnceAndTheLauncherLeaves) {
  demo::testing::ServerProcess server;
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  Start(host);
  // The login page is painted in the browser area: it is neither the key colour nor the skin.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline &&
         launcher->ReadStderr().find("error") == std::string::npos) {
    const Rgb centre = AreaPixel(10, 10);
    if (!SameColour(centre, 0, 255, 0) && (centre.red > 0x10 || centre.green > 0x10)) break;
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(1s);

  // The account field has the focus; type as a user would.
  x11.MovePointer(ScreenX(AREA_WIDTH / 2), ScreenY(20));
  RunCommand("xdotool type --delay 40 demo");
  RunCommand("xdotool key Tab");
  RunCommand("xdotool type --delay 40 velk2026");
  RunCommand("xdotool key Return");

  const auto starts = WaitForGameStarts(1, 20s);
  ASSERT_EQ(starts.size(), 1u) << "stderr: " << launcher->ReadStderr();
  const std::regex expected("--url=http://" + std::regex_replace(host, std::regex("\\."), "\\.") +
                            "/velk-comm-new/index\\.html\\?token=[0-9a-f]{32}&account=demo");
  EXPECT_TRUE(std::regex_match(starts[0], expected)) << starts[0];

  EXPECT_EQ(launcher->WaitForExit(15s), 0) << "stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(x11.WaitForNoWindow("VELK", 5s));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(launcher->GameStarts().size(), 1u) << "started exactly once";
}

TEST_F(HandOffTest, TheLoginPageFillsTheBrowserAreaExactly) {
  test_support::ScriptedServer pages;
  pages.SetPage(LOGIN_PATH, ColouredPage("#123456"));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x12, 0x34, 0x56)) << "stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(SameColour(AreaPixel(0, 0), 0x12, 0x34, 0x56));
  EXPECT_TRUE(SameColour(AreaPixel(AREA_WIDTH - 1, AREA_HEIGHT - 1), 0x12, 0x34, 0x56));
  EXPECT_FALSE(SameColour(AreaPixel(-1, -1), 0x12, 0x34, 0x56));
  EXPECT_FALSE(SameColour(AreaPixel(AREA_WIDTH, AREA_HEIGHT), 0x12, 0x34, 0x56));
  // The host window's key colour shows nowhere.
  EXPECT_FALSE(SameColour(AreaPixel(-20, -20), 0, 255, 0));
  // The host window is a child of the main window (a platform mapping): no window of its own.
  EXPECT_TRUE(x11.FindWindowsByClass("ZiVoz").empty());
  EXPECT_EQ(x11.FindWindowsByClass("VELK").size(), 1u);
}

// While the login page is on its way, the browser area shows the skin's own, as when the host
// window was not there: never the host window's key colour, nor the white of a view that has
// drawn nothing yet. Then the page.
TEST_F(HandOffTest, TheSkinShowsInTheBrowserAreaUntilTheLoginPageHasDrawn) {
  const platform::Image background = platform::LoadImageFile(
      std::string(VELK_ARTWORK_DIR) + "/" + artwork::SKIN_IMAGE_FILES[artwork::SKIN_BACKGROUND]);
  ASSERT_GE(background.width, AREA_LEFT + AREA_WIDTH);
  ASSERT_GE(background.height, AREA_TOP + AREA_HEIGHT);
  test_support::ScriptedServer pages;
  test_support::ScriptedServer::Answer slow;
  slow.body = ColouredPage("#305070");
  slow.delay = 3s;
  pages.Serve(LOGIN_PATH, slow);
  Start(pages.HostPort());
  // The page is asked for only after the window is there, so it cannot arrive before this.
  const auto pageDue = std::chrono::steady_clock::now() + 2500ms;

  constexpr int COLUMNS[] = {3, 150, AREA_WIDTH / 2, 430, AREA_WIDTH - 3};
  constexpr int ROWS[] = {3, 90, AREA_HEIGHT / 2, 260, AREA_HEIGHT - 3};
  auto shows = [&](int x, int y) {
    const Rgb expected = SkinAreaPixel(background, x, y);
    return SameColour(AreaPixel(x, y), expected.red, expected.green, expected.blue);
  };
  // The skin's first frame.
  while (!shows(AREA_WIDTH / 2, AREA_HEIGHT / 2) && std::chrono::steady_clock::now() < pageDue) {
    std::this_thread::sleep_for(20ms);
  }
  bool hostSeen = false;
  int samples = 0;
  std::string wrong;
  while (std::chrono::steady_clock::now() < pageDue && wrong.empty()) {
    // The browser is there once it has asked for the page.
    hostSeen = hostSeen || !pages.RequestTargets().empty();
    for (int x : COLUMNS) {
      for (int y : ROWS) {
        if (!shows(x, y) && wrong.empty()) {
          const Rgb seen = AreaPixel(x, y);
          std::ostringstream message;
          message << '(' << x << ", " << y << ") showed " << std::to_string(seen.red) << ','
                  << std::to_string(seen.green) << ',' << std::to_string(seen.blue);
          wrong = message.str();
        }
      }
    }
    ++samples;
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_TRUE(wrong.empty()) << "before the page: " << wrong;
  ASSERT_TRUE(hostSeen) << "the browser never asked for the page while it was awaited";
  EXPECT_GT(samples, 10);
  EXPECT_TRUE(WaitForAreaColour(0x30, 0x50, 0x70)) << "stderr: " << launcher->ReadStderr();
}

// Each look-alike of the game page is loaded in a frame of the login page, from a server at the
// game page's own host, and none hands off. The same page over https comes from a TLS server of
// the test's own, which is then the game page's host; its certificate is trusted only by the
// launcher started here, through the preloaded library.
TEST_F(HandOffTest, LookAlikeAddressesDoNotHandOff) {
  test_support::TempFolder folder;
  ASSERT_TRUE(test_support::MakeSelfSignedCertificate(folder.path().string()))
      << "the openssl command is needed";
  test_support::ScriptedServer pages;
  test_support::ScriptedServer secure(folder.path().string() + "/certificate.pem",
                                      folder.path().string() + "/key.pem");
  secure.Serve(GAME_PATH, {200, "text/html; charset=utf-8", ColouredPage("#602040"), {}});
  struct Case {
    const char* what;
    std::string gameHost;
    // The look-alikes, and whether each was asked for where it is served.
    std::vector<std::string> frames;
    std::function<bool()> loaded;
  };
  auto requested = [&pages](const std::string& path) {
    const auto requests = pages.RequestTargets();
    return std::find(requests.begin(), requests.end(), path) != requests.end();
  };
  const std::string base = "http://" + pages.HostPort();
  const Case cases[] = {
      {"another path or case",
       pages.HostPort(),
       {base + "/velk-comm-new/index.htm", base + "/VELK-comm-new/index.html"},
       [&] {
         return requested("/velk-comm-new/index.htm") && requested("/VELK-comm-new/index.html");
       }},
      {"the game page over https",
       secure.HostPort(),
       {secure.Url(GAME_PATH)},
       [&] { return !secure.RequestsFor(GAME_PATH).empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string frames;
    for (const std::string& frame : c.frames) frames += "<iframe src='" + frame + "'></iframe>";
    pages.SetPage(LOGIN_PATH, ColouredPage("#204060", frames));
    Deployment deployment;
    deployment.deploymentFile = "[hosts]\nhome=" + pages.HostPort() +
                                "\npayment=" + pages.HostPort() + "\nlogin=" + pages.HostPort() +
                                "\ngame=" + c.gameHost + "\n";
    deployment.environment = {
        std::string("LD_PRELOAD=") + VELK_TRUST_PRELOAD_PATH,
        "VELK_TEST_CERTIFICATE_AUTHORITY=" + folder.path().string() + "/certificate.pem"};
    launcher = std::make_unique<LauncherProcess>(deployment);
    const auto window = x11.WaitForWindow("VELK", 20s);
    ASSERT_TRUE(window.has_value()) << "stderr: " << launcher->ReadStderr();
    origin = x11.GetGeometry(*window);
    ASSERT_TRUE(WaitForAreaColour(0x20, 0x40, 0x60))
        << "the login page did not stay; game starts: " << launcher->GameStarts().size();
    // The frames really were loaded.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!c.loaded() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(c.loaded()) << "stderr: " << launcher->ReadStderr();
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(launcher->GameStarts().empty());
    EXPECT_TRUE(launcher->IsRunning());
    launcher.reset();
  }
}

TEST_F(HandOffTest, ASubFrameReachingTheGamePageHandsOff) {
  test_support::ScriptedServer pages;
  const std::string game = "http://" + pages.HostPort() + GAME_PATH + "?from=frame";
  pages.SetPage(LOGIN_PATH, ColouredPage("#204060", "<iframe src='" + game + "'></iframe>"));
  pages.SetPage(GAME_PATH, ColouredPage("#602040"));
  Start(pages.HostPort());
  const auto starts = WaitForGameStarts(1, 20s);
  ASSERT_EQ(starts.size(), 1u) << "stderr: " << launcher->ReadStderr();
  EXPECT_EQ(starts[0], "--url=" + game);
  EXPECT_EQ(launcher->WaitForExit(15s), 0);
}

// On one or two CPUs the engine module loads only after the skin's first frame, and says so;
// on more it loads beside the skin. Either way the page arrives and the hand-off happens.
TEST_F(HandOffTest, TheEngineLoadsAfterTheSkinOnFewCpusAndThePageAndHandOffStillCome) {
  constexpr const char* DEFERRED = "so the engine loads after the skin's first frame";
  cpu_set_t own;
  ASSERT_EQ(sched_getaffinity(0, sizeof(own), &own), 0);
  std::vector<int> available;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &own)) available.push_back(cpu);
  }
  struct Case {
    std::size_t cpus;
    bool deferred;
  };
  for (const Case& c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(std::to_string(c.cpus) + " CPUs");
    if (available.size() < c.cpus) {
      std::printf("only %zu CPUs here: the case of %zu is left out\n", available.size(), c.cpus);
      continue;
    }
    test_support::ScriptedServer pages;
    pages.SetPage(LOGIN_PATH,
                  ColouredPage("#2a4a6a", "<script>setTimeout(function(){location.replace('" +
                                              std::string(GAME_PATH) + "')}, 1500)</script>"));
    pages.SetPage(GAME_PATH, ColouredPage("#602040"));
    Deployment deployment;
    deployment.cpus.assign(available.begin(),
                           available.begin() + static_cast<std::ptrdiff_t>(c.cpus));
    Start(pages.HostPort(), deployment);
    EXPECT_TRUE(WaitForAreaColour(0x2a, 0x4a, 0x6a)) << "stderr: " << launcher->ReadStderr();
    const auto starts = WaitForGameStarts(1, 30s);
    ASSERT_EQ(starts.size(), 1u) << "stderr: " << launcher->ReadStderr();
    EXPECT_EQ(starts[0], "--url=http://" + pages.HostPort() + GAME_PATH);
    EXPECT_EQ(launcher->WaitForExit(15s), 0) << "stderr: " << launcher->ReadStderr();
    EXPECT_EQ(launcher->ReadStderr().find(DEFERRED) != std::string::npos, c.deferred)
        << "stderr: " << launcher->ReadStderr();
    EXPECT_TRUE(x11.WaitForNoWindow("VELK", 5s));
    launcher.reset();
  }
}

TEST_F(HandOffTest, AMissingGameClientIsToldAndTheLauncherEndsWithAFailure) {
  test_support::ScriptedServer pages;
  pages.SetPage(LOGIN_PATH, "<script>location.replace('" + std::string(GAME_PATH) + "')</script>");
  pages.SetPage(GAME_PATH, ColouredPage("#602040"));
  Deployment deployment;
  deployment.withGameClient = false;
  Start(pages.HostPort(), deployment);
  // The launcher waits for the player to dismiss its message (failure_test.cc looks at it).
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(launcher->IsRunning()) << "stderr: " << launcher->ReadStderr();
  EXPECT_NE(launcher->ReadStderr().find("cefsimple"), std::string::npos);
  RunCommand("xdotool key Return");
  EXPECT_EQ(launcher->WaitForExit(20s), 3) << "stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(x11.WaitForNoWindow("VELK", 5s));
}

TEST_F(HandOffTest, APageClosingItselfLeavesTheLauncherAndTheBrowserOnScreen) {
  test_support::ScriptedServer pages;
  pages.SetPage(LOGIN_PATH, ColouredPage("#306090",
                                         "<script>setTimeout(function(){window.close()},200);"
                                         "setTimeout(function(){window.close()},600)</script>"));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x30, 0x60, 0x90));
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(launcher->IsRunning());
  EXPECT_EQ(x11.FindWindowsByClass("VELK").size(), 1u);
  EXPECT_TRUE(SameColour(AreaPixel(AREA_WIDTH / 2, AREA_HEIGHT / 2), 0x30, 0x60, 0x90));
}

TEST_F(HandOffTest, ARightClickShowsNoMenu) {
  test_support::ScriptedServer pages;
  pages.SetPage(LOGIN_PATH, ColouredPage("#405060", "<p>text to click on</p>"));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x40, 0x50, 0x60));
  // Only windows that were not there before the click count: a window of the previous test's
  // launcher may still be going away while this one starts.
  const std::vector<::Window> before = x11.ViewableTopLevels();
  x11.MovePointer(ScreenX(100), ScreenY(100));
  RunCommand("xdotool click 3");
  std::this_thread::sleep_for(1500ms);
  for (::Window window : x11.ViewableTopLevels()) {
    EXPECT_NE(std::find(before.begin(), before.end(), window), before.end())
        << "a menu window appeared: " << x11.GetClassName(window);
  }
  EXPECT_TRUE(launcher->IsRunning());
}

}  // namespace
}  // namespace gui
