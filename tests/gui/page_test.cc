// What the embedded browser shows and lets through, on a real X server with the real engine:
// the page for a failed load, popups handed to the desktop's default handler (web addresses
// only) and never shown, images kept in the page and links kept out of it. Pages come from the
// demo server and from the test's own page server on 127.0.0.1; what the browser shows is read
// back as a user would, by selecting the page and copying it to the clipboard.

#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "demo/tests/server_process.h"
#include "tests/gui/launcher_session.h"
#include "tests/gui/run_command.h"
#include "tests/gui/url_recorder.h"
#include "tests/support/scripted_server.h"
#include "tests/support/x11_probe.h"

namespace gui {

using test_support::Geometry;
using test_support::SameColour;
using test_support::X11Probe;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A loopback address where nothing listens, so a connection to it is refused.
std::string DeadHost() {
  const unsigned port = test_support::RefusingPort();
  if (port == 0) ADD_FAILURE() << "no free loopback port";
  return "127.0.0.1:" + std::to_string(port);
}

// A page that leaves at once for `url`, so the launcher's login page can lead to a demo page.
std::string RedirectPage(const std::string& url) {
  return "<html><body><script>location.replace('" + url + "')</script></body></html>";
}

bool Contains(const std::vector<std::string>& list, const std::string& wanted) {
  return std::find(list.begin(), list.end(), wanted) != list.end();
}

class PageTest : public LauncherSessionTest {
 protected:
  // Presses the left button at one screen point and moves to another in small steps, as a
  // hand would, answering a drop target on the way, then lets go over it. Returns how many
  // drags entered the drop target.
  int DragTo(int fromX, int fromY, int toX, int toY, ::Window target) {
    x11.MovePointer(fromX, fromY);
    std::this_thread::sleep_for(200ms);
    x11.PressButton();
    int entered = x11.PumpDropTarget(target, 200ms);
    constexpr int STEPS = 40;
    for (int step = 1; step <= STEPS; ++step) {
      x11.MovePointer(fromX + (toX - fromX) * step / STEPS, fromY + (toY - fromY) * step / STEPS);
      entered += x11.PumpDropTarget(target, 40ms);
    }
    entered += x11.PumpDropTarget(target, 500ms);
    x11.ReleaseButton();
    entered += x11.PumpDropTarget(target, 1s);
    return entered;
  }

  // The topmost viewable top-level window that takes drops and covers the screen point.
  std::optional<::Window> DropWindowAt(int x, int y) {
    ::Display* display = x11.display();
    const Atom aware = XInternAtom(display, "XdndAware", False);
    const std::vector<::Window> windows = x11.ViewableTopLevels();
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
      const Geometry geometry = x11.GetGeometry(*window);
      if (x < geometry.x || y < geometry.y || x >= geometry.x + geometry.width ||
          y >= geometry.y + geometry.height)
        continue;
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, *window, aware, 0, 1, False, XA_ATOM, &type, &format, &items,
                             &after, &data) == Success &&
          data != nullptr) {
        const bool takesDrops = items == 1;
        XFree(data);
        if (takesDrops) return *window;
      }
    }
    return std::nullopt;
  }

  // Whether the page server was asked for `path` (with any query).
  static bool Requested(test_support::ScriptedServer& pages, const std::string& path) {
    for (const std::string& request : pages.RequestTargets()) {
      if (request == path || request.rfind(path + "?", 0) == 0) return true;
    }
    return false;
  }
};

// A link of the page's own whose address holds markup: the page shows it literally.
TEST_F(PageTest, AFailedAddressIsShownLiterallyWithTheErrorCode) {
  test_support::ScriptedServer pages;
  // The address holds character references of its own; the link's attribute writes each of
  // their ampersands as a reference in turn.
  const std::string dead = "http://" + DeadHost() + "/missing?q=&lt;b&gt;&amp;x=1";
  const std::string attribute = std::regex_replace(dead, std::regex("&"), "&amp;");
  pages.SetPage(LOGIN_PATH, ColouredPage("#2a4a6a", "<a id='dead' href='" + attribute +
                                                        "' style='display:block;height:100vh'>"
                                                        "&nbsp;</a>"));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x2a, 0x4a, 0x6a)) << "stderr: " << launcher->ReadStderr();
  x11.Click(ScreenX(AREA_WIDTH / 2), ScreenY(AREA_HEIGHT / 2));

  const std::string expected = "Load of URL " + dead + " failed with error code -102.";
  const std::string shown = WaitForShownText(expected);
  EXPECT_NE(shown.find(expected), std::string::npos)
      << shown << "\nstderr: " << launcher->ReadStderr();
  EXPECT_NE(shown.find("Load Failed"), std::string::npos) << shown;
  // The failed page took the place of the login page.
  EXPECT_FALSE(SameColour(AreaPixel(AREA_WIDTH / 2, AREA_HEIGHT / 2), 0x2a, 0x4a, 0x6a));
}

// Whether a running WebKit web process has mapped `file`.
bool AWebProcessMaps(const std::string& file) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    if (fs::read_symlink(entry.path() / "exe", error).filename() != "WebKitWebProcess") continue;
    std::ifstream maps(entry.path() / "maps");
    for (std::string line; std::getline(maps, line);) {
      if (line.size() >= file.size() &&
          line.compare(line.size() - file.size(), file.size(), file) == 0) {
        return true;
      }
    }
  }
  return false;
}

// The web process, in its sandbox, runs the extension that lies in the deployment folder.
TEST_F(PageTest, TheWebProcessRunsTheExtensionFromTheLaunchersFolder) {
  test_support::ScriptedServer pages;
  pages.SetPage(LOGIN_PATH, ColouredPage("#3a5a2a"));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x3a, 0x5a, 0x2a)) << "stderr: " << launcher->ReadStderr();
  const std::string extension = launcher->webProcessExtension();
  EXPECT_TRUE(AWebProcessMaps(extension)) << extension << "\nstderr: " << launcher->ReadStderr();
}

// The demo's popup button, pressed from the keyboard.
TEST_F(PageTest, TheDemoPopupOpensTheHomePageOnTheDesktop) {
  UrlRecorder recorder;
  demo::testing::ServerProcess demoServer;
  const std::string demoHost = "127.0.0.1:" + std::to_string(demoServer.Port());
  test_support::ScriptedServer pages;
  pages.SetPage(LOGIN_PATH, RedirectPage("http://" + demoHost + "/demo/popup"));
  Start(pages.HostPort());
  const std::string demoPage =
      WaitForShownText("\xE6\x96\xB0\xE7\xAA\x97\xE5\x8F\xA3");  // "新窗口"
  ASSERT_NE(demoPage.find("\xE6\x96\xB0\xE7\xAA\x97\xE5\x8F\xA3"), std::string::npos)
      << "the demo page did not show: " << demoPage << "\nstderr: " << launcher->ReadStderr();
  x11.WatchTopLevelMaps();

  RunCommand("xdotool key Tab");
  RunCommand("xdotool key Return");
  const auto opened = recorder.WaitForOpened(1, 15000);
  ASSERT_EQ(opened, std::vector<std::string>{"http://" + demoHost + "/velk"})
      << "stderr: " << launcher->ReadStderr();
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(x11.TakeMappedTopLevels().empty()) << "a window was shown";
  EXPECT_EQ(recorder.Opened().size(), 1u);
  EXPECT_TRUE(launcher->IsRunning());
}

// A button that calls window.open and a link with target=_blank, each clicked as a user would.
TEST_F(PageTest, PopupsReachTheDesktopWithTheirExactAddressAndNoWindowIsShown) {
  UrlRecorder recorder;
  test_support::ScriptedServer pages;
  const std::string scripted = "http://" + pages.HostPort() + "/outside/%E6%96%B0?id=7&lang=zh";
  const std::string linked =
      "http://" + pages.HostPort() + "/outside/page.html?from=link&x=%22y%22";
  pages.SetPage(LOGIN_PATH,
                ColouredPage("#405070",
                             "<button id='open' style='position:absolute;left:0;top:0;"
                             "width:290px;height:350px;border:0;background:#a03030' "
                             "onclick=\"window.open('" +
                                 scripted +
                                 "')\">open</button>"
                                 "<a id='blank' target='_blank' href='" +
                                 linked +
                                 "' "
                                 "style='position:absolute;left:290px;top:0;width:290px;"
                                 "height:350px;background:#30a030'>link</a>"));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x30, 0xa0, 0x30, 435, 300))
      << "stderr: " << launcher->ReadStderr();
  x11.WatchTopLevelMaps();

  x11.Click(ScreenX(145), ScreenY(300));
  auto opened = recorder.WaitForOpened(1, 15000);
  ASSERT_EQ(opened, std::vector<std::string>{scripted}) << "stderr: " << launcher->ReadStderr();
  x11.Click(ScreenX(435), ScreenY(300));
  opened = recorder.WaitForOpened(2, 15000);
  EXPECT_EQ(opened, (std::vector<std::string>{scripted, linked}))
      << "stderr: " << launcher->ReadStderr();

  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(recorder.Opened().size(), 2u) << "each popup is handed on once";
  EXPECT_TRUE(x11.TakeMappedTopLevels().empty()) << "a window was shown";
  EXPECT_FALSE(Requested(pages, "/outside/%E6%96%B0")) << "a popup loaded its page itself";
  EXPECT_FALSE(Requested(pages, "/outside/page.html")) << "a popup loaded its page itself";
  // The launcher's own browser stayed where it was.
  EXPECT_TRUE(SameColour(AreaPixel(435, 300), 0x30, 0xa0, 0x30));
  EXPECT_TRUE(launcher->IsRunning());
}

// Popups to local files, scripts, data, shares and other programs' schemes: the recorder is the
// default handler of each of them too, so whatever leaked to the desktop would be recorded.
TEST_F(PageTest, PopupsToOtherSchemesReachNothing) {
  UrlRecorder recorder({"file", "javascript", "data", "smb", "velk-custom", "about"});
  // A file address is opened by the handler of the file's type, so the recorder takes text too.
  std::ofstream(fs::path(std::getenv("XDG_CONFIG_HOME")) / "mimeapps.list", std::ios::app)
      << "text/plain=velk-address-recorder.desktop\n"
      << "inode/directory=velk-address-recorder.desktop\n";
  const std::string localFile = fs::path(std::getenv("XDG_DATA_HOME")) / "secret.txt";
  std::ofstream(localFile) << "not for pages\n";

  test_support::ScriptedServer pages;
  const std::string marker = "http://" + pages.HostPort() + "/outside/after";
  const std::vector<std::string> forbidden = {
      "file://" + localFile,      "FILE:///tmp/",          "javascript:void(document.title=1)",
      "data:text/html,<b>hi</b>", "smb://127.0.0.1/share", "velk-custom://run?x=1",
  };
  // One button for each, four to a row, and a web popup last as the marker that the popups
  // before it were handled.
  std::string body;
  for (std::size_t i = 0; i <= forbidden.size(); ++i) {
    const std::string url = i < forbidden.size() ? forbidden[i] : marker;
    const int left = static_cast<int>(i % 4) * 145, top = static_cast<int>(i / 4) * 175;
    body += "<button style='position:absolute;left:" + std::to_string(left) +
            "px;top:" + std::to_string(top) +
            "px;width:140px;height:170px;border:0;background:#608040' onclick=\"window.open('" +
            url + "')\">" + std::to_string(i) + "</button>";
  }
  pages.SetPage(LOGIN_PATH, ColouredPage("#203040", body));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x60, 0x80, 0x40, 70, 85)) << "stderr: " << launcher->ReadStderr();
  x11.WatchTopLevelMaps();

  for (std::size_t i = 0; i <= forbidden.size(); ++i) {
    x11.Click(ScreenX(static_cast<int>(i % 4) * 145 + 70),
              ScreenY(static_cast<int>(i / 4) * 175 + 85));
    std::this_thread::sleep_for(700ms);
  }
  recorder.WaitForOpened(1, 15000);
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(recorder.Opened(), std::vector<std::string>{marker})
      << "stderr: " << launcher->ReadStderr();
  // The engine itself stops file and script addresses from a web page; the others reach the
  // launcher's popup client, which refuses them and says so.
  const std::string diagnostics = launcher->ReadStderr();
  for (const std::string scheme : {"data", "smb", "velk-custom"}) {
    EXPECT_NE(diagnostics.find("not opening a popup's \"" + scheme + ":\" address"),
              std::string::npos)
        << scheme << "; stderr: " << diagnostics;
  }
  EXPECT_TRUE(x11.TakeMappedTopLevels().empty()) << "a window was shown";
  EXPECT_TRUE(launcher->IsRunning());
}

// A page with two images and a link, and a drop target of another application beside the
// launcher. The images come from the demo server, which names their type.
class DragOutTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "velk-art.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    art = pattern;
    for (const char* name : {"velk-art.png", "velk-art.PNG"}) {
      fs::copy_file(fs::path(VELK_ARTWORK_DIR) / "btnormal.png", fs::path(art) / name,
                    fs::copy_options::overwrite_existing);
    }
    demoServer = std::make_unique<demo::testing::ServerProcess>(
        std::vector<std::string>{"--extra-dir", art});
    const std::string images = "http://127.0.0.1:" + std::to_string(demoServer->Port()) + "/extra/";
    pages.SetPage(
        LOGIN_PATH,
        ColouredPage("#304030", "<img src='" + images +
                                    "velk-art.png' style='position:absolute;"
                                    "left:10px;top:20px;width:180px;height:300px'>"
                                    "<img src='" +
                                    images +
                                    "velk-art.PNG' style='position:absolute;"
                                    "left:200px;top:20px;width:180px;height:300px'>"
                                    "<a href='http://" +
                                    pages.HostPort() +
                                    "/far' style='position:"
                                    "absolute;left:390px;top:20px;width:180px;height:300px;"
                                    "display:block;background:#a04040;font-size:40px'>far</a>"));
    Start(pages.HostPort());
    ASSERT_TRUE(WaitForAreaColour(0xa0, 0x40, 0x40, 480, 300))
        << "stderr: " << launcher->ReadStderr();
    std::this_thread::sleep_for(1s);  // the images arrive from the demo server
    target = x11.CreateDropTarget({1150, 150, 120, 500});
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(art, ignored);
  }

  // Drags from a point of the browser area onto the drop target; how many drags entered it.
  int DragOut(int areaX, int areaY) {
    return DragTo(ScreenX(areaX), ScreenY(areaY), 1210, 400, target);
  }

  static constexpr int PNG_X = 100, UPPER_PNG_X = 290, LINK_X = 480, ITEM_Y = 170;
  std::string art;
  std::unique_ptr<demo::testing::ServerProcess> demoServer;
  test_support::ScriptedServer pages;
  ::Window target = 0;
};

TEST_F(DragOutTest, AnImageDraggedOutOfThePageDoesNotLeaveIt) {
  // The same hand movement carries a link out, so a drag really reaches the target.
  ASSERT_GT(DragOut(LINK_X, ITEM_Y), 0)
      << "a link drag never reached the drop target; stderr: " << launcher->ReadStderr();
  // Only the exact extensions stay in the page.
  EXPECT_GT(DragOut(UPPER_PNG_X, ITEM_Y), 0)
      << "an image named .PNG was kept in the page; stderr: " << launcher->ReadStderr();
  EXPECT_EQ(DragOut(PNG_X, ITEM_Y), 0)
      << "the .png image left the page; stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(launcher->IsRunning());
}

TEST_F(DragOutTest, ACancelledDragLeavesTheNextDragFree) {
  ASSERT_EQ(DragOut(PNG_X, ITEM_Y), 0) << "the .png image left the page";
  EXPECT_GT(DragOut(LINK_X, ITEM_Y), 0)
      << "a link drag after a cancelled one never reached the drop target; stderr: "
      << launcher->ReadStderr();
  EXPECT_TRUE(launcher->IsRunning());
}

// Another application drops a link onto the browser; text dropped into a field goes in.
TEST_F(PageTest, ALinkDroppedOntoTheBrowserDoesNotNavigateIt) {
  test_support::ScriptedServer pages;
  const std::string elsewhere = "http://" + pages.HostPort() + "/elsewhere";
  pages.SetPage(LOGIN_PATH,
                ColouredPage("#503060",
                             "<textarea id='field' style='position:absolute;left:20px;top:20px;"
                             "width:200px;height:100px' oninput=\"new Image().src='/typed?v='+"
                             "encodeURIComponent(this.value)\"></textarea>"));
  pages.SetPage("/elsewhere", ColouredPage("#c0c000"));
  Start(pages.HostPort());
  ASSERT_TRUE(WaitForAreaColour(0x50, 0x30, 0x60)) << "stderr: " << launcher->ReadStderr();
  const int dropX = ScreenX(400), dropY = ScreenY(250);
  const auto browser = DropWindowAt(dropX, dropY);
  ASSERT_TRUE(browser.has_value()) << "no window takes drops over the browser area";

  const X11Probe::DropOutcome link =
      x11.DropOnto(*browser, dropX, dropY, {"text/uri-list"}, elsewhere + "\r\n", 10s);
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(link.accepted);
  EXPECT_FALSE(Requested(pages, "/elsewhere")) << "the browser followed the dropped link";
  EXPECT_TRUE(SameColour(AreaPixel(400, 250), 0x50, 0x30, 0x60));

  // Dropping text is left alone, so the drop itself reaches the page.
  const X11Probe::DropOutcome text =
      x11.DropOnto(*browser, ScreenX(120), ScreenY(70),
                   {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"}, "dropped", 10s);
  EXPECT_TRUE(text.accepted);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!Requested(pages, "/typed") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(Contains(pages.RequestTargets(), "/typed?v=dropped"))
      << "the text drop did not reach the field; stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(launcher->IsRunning());
}

}  // namespace
}  // namespace gui
