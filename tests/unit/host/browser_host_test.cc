// The browser host window and the launch of the game client, on the fake desktop with the fake
// engine.

#include "host/browser_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "common/commands.h"
#include "common/endpoints.h"
#include "common/launcher_globals.h"
#include "host/engine_command_line.h"
#include "host/game_handoff.h"
#include "platform/fake/fake_desktop_notices.h"
#include "platform/fake/fake_platform.h"
#include "tests/unit/fake_engine/fake_engine.h"

namespace {
using namespace platform;

// The fake desktop's executable folder; the game client lies below it as this system names it.
const std::string FAKE_EXECUTABLE_FOLDER = "/home/player/games/velk";

// Adds nothing to default processing, so a close request ends in the main window's destruction,
// which the launch test relies on.
LRESULT OwnerProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

class BrowserHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    fake_engine::Reset();
    fake::SetExecutableDirectory(FAKE_EXECUTABLE_FOLDER);
    fake::SetPrimaryScreenSize({1280, 800});
    g_skinWidth = 1000;
    g_skinHeight = 600;
    g_hostWindow = NO_WINDOW;
    g_appHandler = nullptr;
    LOGIN_PAGE_URL = "http://login.example.com/zivoziz/velk/login/index.php";
    WindowClass owner;
    owner.name = "VELK";
    owner.procedure = OwnerProc;
    RegisterWindowClass(owner);
    g_mainWindow = CreateTopLevelWindow("VELK", "Velkaran", 0, 140, 100, 1000, 600, NO_WINDOW);
    // The host window is a child of the main window, visible only while the main window is.
    ShowWindow(g_mainWindow, ShowCommand::Show);
  }

  // Takes the switches alone and puts the program's path before them, as argument zero of a
  // process. The host window is created first because StartBrowser does nothing without one.
  void StartWith(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/home/player/games/velk/velk-launcher");
    fake::SetProcessArguments(arguments);
    CreateBrowserHost(g_mainWindow);
    StartBrowser();
  }
};

TEST_F(BrowserHostTest, TheHostWindowWaitsForTheSkinBeforeTheEngineStartsOnce) {
  fake::SetProcessArguments({"/home/player/games/velk/velk-launcher"});
  CreateBrowserHost(g_mainWindow);
  ASSERT_NE(g_hostWindow, NO_WINDOW);
  EXPECT_EQ(fake_engine::InitializeCalls(), 0) << "nothing of the engine before the skin shows";
  EXPECT_TRUE(fake_engine::BrowserRequests().empty());
  EXPECT_FALSE(IsWindowVisible(g_hostWindow)) << "hidden until the browser is in it";
  EXPECT_EQ(fake_engine::LoadingStartCalls(), 0);

  StartBrowser();
  // A loading that main left for after the skin's first frame starts before the engine does.
  EXPECT_EQ(fake_engine::LoadingStartCalls(), 1);
  StartBrowser();
  EXPECT_EQ(fake_engine::InitializeCalls(), 1);
  EXPECT_EQ(fake_engine::BrowserRequests().size(), 1u);
  EXPECT_TRUE(IsWindowVisible(g_hostWindow));
}

// While the engine's loading runs, the main thread does not wait in the engine's start: the skin
// keeps taking input, and the engine starts on the message that the loading's end posts, or, when
// the loading has not ended after about ten seconds, without it.
TEST_F(BrowserHostTest, TheEngineStartsWhenItsLoadingEndsIsPosted) {
  fake::ResetDesktopNotices();
  fake::SetProcessArguments({"/home/player/games/velk/velk-launcher"});
  CreateBrowserHost(g_mainWindow);
  ASSERT_NE(g_hostWindow, NO_WINDOW);
  const auto timer = std::make_pair(g_hostWindow, ENGINE_LOADING_TIMER);

  fake_engine::SetEngineLoadingOver(false);
  StartBrowser();
  // The skin's other messages come and go meanwhile; nothing starts before the loading ends.
  StartBrowser();
  fake::DeliverPostedMessages();
  EXPECT_EQ(fake_engine::InitializeCalls(), 0);
  ASSERT_EQ(fake::RunningTimers().count(timer), 1u);
  EXPECT_EQ(fake::RunningTimers().at(timer), ENGINE_LOADING_GIVE_UP_MS);

  fake_engine::SetEngineLoadingOver(true);
  EXPECT_EQ(fake_engine::InitializeCalls(), 0) << "the end is posted, not run inside the loading";
  fake::DeliverPostedMessages();
  EXPECT_EQ(fake_engine::InitializeCalls(), 1);
  EXPECT_EQ(fake_engine::BrowserRequests().size(), 1u);
  EXPECT_EQ(fake_engine::AbandonCalls(), 0);
  EXPECT_EQ(fake::RunningTimers().count(timer), 0u);
  // A late end, or the timer's message already queued, starts nothing twice.
  SendMessage(g_hostWindow, WM_ENGINE_LOADING_ENDED, 0, 0);
  EXPECT_EQ(fake_engine::InitializeCalls(), 1);
}

// A loading that never ends is given up on when the timer fires, once, and the start goes on
// without an engine; its end, should it come later, is not posted.
TEST_F(BrowserHostTest, ALoadingThatNeverEndsIsGivenUpOnWhenTheTimerFires) {
  fake::ResetDesktopNotices();
  fake::SetProcessArguments({"/home/player/games/velk/velk-launcher"});
  CreateBrowserHost(g_mainWindow);
  ASSERT_NE(g_hostWindow, NO_WINDOW);
  fake_engine::SetEngineLoadingOver(false);
  StartBrowser();
  EXPECT_EQ(fake_engine::AbandonCalls(), 0);
  EXPECT_EQ(fake_engine::InitializeCalls(), 0);
  ASSERT_TRUE(fake::FireTimer(g_hostWindow, ENGINE_LOADING_TIMER));
  EXPECT_EQ(fake_engine::AbandonCalls(), 1);
  EXPECT_EQ(fake_engine::InitializeCalls(), 1) << "the start goes on, and finds no engine";
  EXPECT_EQ(fake::RunningTimers().count(std::make_pair(g_hostWindow, ENGINE_LOADING_TIMER)), 0u);
  EXPECT_TRUE(IsWindowVisible(g_hostWindow));
  fake::DeliverPostedMessages();
  EXPECT_EQ(fake_engine::InitializeCalls(), 1);
}

TEST_F(BrowserHostTest, WithoutAHostWindowTheEngineNeverStarts) {
  // SetUp left g_hostWindow at NO_WINDOW, so the call must give up before it creates the handler
  // or touches the engine.
  StartBrowser();
  EXPECT_EQ(fake_engine::InitializeCalls(), 0);
  EXPECT_EQ(g_appHandler, nullptr);
}

TEST_F(BrowserHostTest, StartsTheEngineWithTheCacheBesideTheExecutableAndItsOwnLoop) {
  // The two switches fare differently: the cache path is ignored in favour of the folder beside
  // the executable, while the user agent is passed on.
  StartWith({"--cache-path=/tmp/elsewhere", "--user-agent=VelkTest/1.0"});
  ASSERT_EQ(fake_engine::InitializeCalls(), 1);
  const CefSettings& settings = fake_engine::LastSettings();
  // The settings are const here, so this CefString copies the field instead of attaching to it.
  EXPECT_EQ(CefString(&settings.cache_path).ToString(), "/home/player/games/velk/cef/cache");
  EXPECT_TRUE(settings.multi_threaded_message_loop);
  EXPECT_EQ(CefString(&settings.user_agent).ToString(), "VelkTest/1.0");
  EXPECT_EQ(fake_engine::LastApplication(), nullptr) << "no proxy was asked for";
}

// The design's owned top-level is a child window of the main window here (a platform mapping),
// so it lies inside the main window's top-level on the desktop.
TEST_F(BrowserHostTest, CreatesAColourKeyedChildWindowOverTheSkin) {
  StartWith({});
  ASSERT_NE(g_hostWindow, NO_WINDOW);
  const fake::WindowRecord* host = fake::FindWindow(g_hostWindow);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->className, "ZiVoz");
  EXPECT_EQ(host->title, "ZiVoz");
  EXPECT_EQ(host->parent, g_mainWindow);
  EXPECT_EQ(GetParent(g_hostWindow), g_mainWindow);
  EXPECT_EQ(host->owner, NO_WINDOW);
  EXPECT_EQ(host->style, WS_CHILD | WS_SYSMENU);
  EXPECT_EQ(host->exStyle, WS_EX_LAYERED | WS_EX_TOOLWINDOW) << "no taskbar entry";
  EXPECT_TRUE(host->colorKeyed);
  EXPECT_EQ(host->colorKey, 0x00FF00u);
  EXPECT_TRUE(host->visible);
  // The record is relative to the parent, so 0, 0 means the main window's corner at 140, 100 on
  // the desktop; GetWindowRect below compares both windows in desktop coordinates.
  EXPECT_EQ(host->rect, (Rect{0, 0, 1000, 600})) << "at the skin's corner, in its coordinates";
  EXPECT_EQ(GetWindowRect(g_hostWindow), GetWindowRect(g_mainWindow));
}

TEST_F(BrowserHostTest, AsksForTheLoginPageAtTheBrowserAreaWithTheBrowserSwitches) {
  StartWith({"--javascript-disabled", "--default-encoding=GB18030"});
  ASSERT_NE(g_appHandler, nullptr);
  const auto& requests = fake_engine::BrowserRequests();
  ASSERT_EQ(requests.size(), 1u);
  const fake_engine::BrowserRequest& request = requests[0];
  EXPECT_EQ(request.url, LOGIN_PAGE_URL);
  // The request stores a CefClient pointer, so the handler is converted to that base before the
  // two are compared.
  EXPECT_EQ(request.client.get(), static_cast<CefClient*>(g_appHandler.get()));
  EXPECT_EQ(request.windowInfo.style, 0x56010000u);
  EXPECT_EQ(request.windowInfo.x, artwork::BROWSER_LEFT);
  EXPECT_EQ(request.windowInfo.y, artwork::BROWSER_TOP);
  EXPECT_EQ(request.windowInfo.width, artwork::BROWSER_WIDTH);
  EXPECT_EQ(request.windowInfo.height, artwork::BROWSER_HEIGHT);
  EXPECT_EQ(request.windowInfo.parent_window, g_hostWindow);
  EXPECT_EQ(request.windowInfo.ex_style, 0u);
  EXPECT_TRUE(request.settings.javascript_disabled);
  EXPECT_EQ(CefString(&request.settings.default_encoding).ToString(), "GB18030");
}

TEST_F(BrowserHostTest, ForwardsFocusByAPostedMessageOnceTheBrowserExists) {
  StartWith({});
  // SendMessage calls the window procedure directly and queues nothing itself, so whatever is
  // pending afterwards was posted by the host window.
  SendMessage(g_hostWindow, WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(fake::PendingMessages().empty()) << "no browser yet";

  // The browser's window is a native child of the host window, as the engine binding places it.
  const Window browserWindow =
      fake::CreateNativeChildWindow(g_hostWindow, {403, 210, 983, 560}, true);
  CefRefPtr<fake_engine::FakeBrowser> browser = new fake_engine::FakeBrowser(browserWindow);
  // From here on the handler knows a browser, and with it the window that focus is to be forwarded
  // to.
  g_appHandler->OnAfterCreated(browser.get());
  // The 42 is an arbitrary value that shows wParam is passed on unchanged.
  SendMessage(g_hostWindow, WM_SETFOCUS, 42, 0);
  const auto posted = fake::PendingMessages();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].window, browserWindow);
  EXPECT_EQ(posted[0].message, WM_SETFOCUS);
  EXPECT_EQ(posted[0].wParam, 42u);
  // Forwarding only queues the message; focus moves when the browser's window handles it.
  EXPECT_EQ(fake::KeyboardFocus(g_mainWindow), NO_WINDOW);
  fake::DeliverPostedMessages();
  EXPECT_EQ(fake::KeyboardFocus(g_mainWindow), browserWindow) << "default processing gave it";
}

TEST_F(BrowserHostTest, ACloseRequestOnlyWarnsTheBrowser) {
  StartWith({});
  // The handle is a bare number, as only the call counts of this browser matter.
  CefRefPtr<fake_engine::FakeBrowser> browser = new fake_engine::FakeBrowser(9100);
  g_appHandler->OnAfterCreated(browser.get());
  SendMessage(g_hostWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(browser->parentWindowWillCloseCalls.load(), 1);
  // Default processing of WM_CLOSE would destroy the window, so the host must answer the message
  // without handing it on.
  EXPECT_TRUE(IsWindow(g_hostWindow));
  EXPECT_TRUE(IsWindowVisible(g_hostWindow));
}

TEST_F(BrowserHostTest, ExitCommandDestroysTheWindowAndEndsTheLoop) {
  StartWith({});
  SendMessage(g_hostWindow, WM_COMMAND, CMD_EXIT, 0);
  EXPECT_FALSE(IsWindow(g_hostWindow));
  // DeliverPostedMessages returns true when it meets the quit message, so this shows that the loop
  // would end.
  EXPECT_TRUE(fake::DeliverPostedMessages()) << "the quit message was posted";
  EXPECT_EQ(fake::QuitExitCode(), 0);
}

TEST_F(BrowserHostTest, DestroyingTheMainWindowDestroysTheHostWindowWithIt) {
  StartWith({});
  // Only the main window is destroyed here; the host goes with it because destroying a window
  // destroys its children.
  DestroyWindow(g_mainWindow);
  EXPECT_FALSE(IsWindow(g_hostWindow));
}

TEST_F(BrowserHostTest, DownloadNoticesChangeNothing) {
  StartWith({});
  EXPECT_EQ(SendMessage(g_hostWindow, WM_COMMAND, CMD_DOWNLOAD_DONE, 0), 0);
  EXPECT_EQ(SendMessage(g_hostWindow, WM_COMMAND, CMD_DOWNLOAD_FAILED, 0), 0);
  EXPECT_TRUE(IsWindowVisible(g_hostWindow));
  EXPECT_TRUE(fake::PendingMessages().empty());
}

// Builds a hand-off as the launch command carries it: a zeroed block of 2048 characters, so the
// copied text ends in a zero as long as it has at most 2047. The result owns the block, and
// callers lend out the bare pointer.
std::unique_ptr<char[]> HandOffBuffer(const std::string& text) {
  std::unique_ptr<char[]> buffer(new char[2048]());
  std::memcpy(buffer.get(), text.data(), text.size());
  return buffer;
}

TEST_F(BrowserHostTest, LaunchStartsTheFixedGameClientThenClosesInOrder) {
  StartWith({});
  const std::string argument =
      "--url=http://game.example.com/velk-comm-new/index.html?token=a b;c&$(rm -rf ~)";
  SendMessage(g_hostWindow, WM_COMMAND, CMD_LAUNCH_GAME,
              reinterpret_cast<LPARAM>(HandOffBuffer(argument).get()));
  const auto started = fake::StartedPrograms();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0],
            (std::vector<std::string>{FAKE_EXECUTABLE_FOLDER + GAME_CLIENT_PATH, argument}))
      << "one argument, whatever the address holds";

  EXPECT_TRUE(fake::MessageBoxes().empty()) << "a started game client needs no message";
  const auto posted = fake::PendingMessages();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].window, g_hostWindow);
  EXPECT_EQ(posted[0].wParam, SC_CLOSE);
  EXPECT_EQ(posted[1].window, g_mainWindow);
  EXPECT_EQ(posted[1].wParam, SC_MINIMIZE);
  EXPECT_EQ(posted[2].window, g_mainWindow);
  EXPECT_EQ(posted[2].wParam, SC_CLOSE);
  for (const auto& message : posted) EXPECT_EQ(message.message, WM_SYSCOMMAND);

  // Delivered: the host window stays through its own close, then goes with the main window.
  EXPECT_TRUE(fake::DeliverPostedMessages());
  EXPECT_EQ(fake::QuitExitCode(), 0);
  EXPECT_FALSE(IsWindow(g_mainWindow));
  EXPECT_FALSE(IsWindow(g_hostWindow));
}

TEST_F(BrowserHostTest, AGameClientThatCannotStartIsToldAndEndsTheLauncherWithAFailure) {
  StartWith({});
  fake::SetStartProgramResult(false);
  LaunchGameClient(HandOffBuffer("--url=http://game.example.com/velk-comm-new/index.html").get());
  // The player was told, over the main window, which program could not be started.
  const auto messages = fake::MessageBoxes();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].owner, g_mainWindow);
  EXPECT_NE(messages[0].messageTemplate.text.find(FAKE_EXECUTABLE_FOLDER + GAME_CLIENT_PATH),
            std::string::npos)
      << messages[0].messageTemplate.text;
  EXPECT_EQ(messages[0].messageTemplate.fontFamily, "Sans");
  // Once it was dismissed, the quit message with the failure code comes before the closing ones.
  const auto posted = fake::PendingMessages();
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[0].window, NO_WINDOW);
  EXPECT_EQ(posted[0].message, WM_QUIT);
  EXPECT_TRUE(fake::DeliverPostedMessages());
  EXPECT_EQ(fake::QuitExitCode(), 3);
}

// An engine that cannot start leaves the skin without a browser. The Windows engine is a runtime
// the player installs (WebView2's), so there the player is told, over the main window, what to
// install and where the game's home page is; on Linux the engine comes with the launcher, and a
// missing one is a line on standard error only.
TEST_F(BrowserHostTest, AnEngineThatCannotStartLeavesTheSkinAndTellsOfAMissingRuntime) {
  HOME_PAGE_URL = "https://www.example.com/velk";
  fake_engine::SetInitializeResult(false);
  StartWith({});
  EXPECT_EQ(fake_engine::InitializeCalls(), 1);
  const auto messages = fake::MessageBoxes();
#ifdef _WIN32
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].owner, g_mainWindow);
  const std::string& text = messages[0].messageTemplate.text;
  EXPECT_NE(text.find("Microsoft Edge WebView2 Runtime"), std::string::npos) << text;
  EXPECT_NE(text.find("https://www.example.com/velk"), std::string::npos) << text;
#else
  EXPECT_TRUE(messages.empty());
#endif
  // The host window shows all the same, with the skin through its colour key, and nothing
  // waits to end the launcher.
  EXPECT_TRUE(IsWindowVisible(g_hostWindow));
  EXPECT_FALSE(fake::DeliverPostedMessages());
}

// Without its engine module the launcher's own installation is damaged: the module's loading has
// said so in its line, and a message naming the runtime to install would send the player the
// wrong way.
TEST_F(BrowserHostTest, WithoutTheEngineBindingNoMessageStandsOverTheSkin) {
  fake_engine::SetInitializeResult(false);
  fake_engine::SetEngineBindingPresent(false);
  StartWith({});
  EXPECT_EQ(fake_engine::InitializeCalls(), 1);
  EXPECT_TRUE(fake::MessageBoxes().empty());
  EXPECT_TRUE(IsWindowVisible(g_hostWindow));
  EXPECT_FALSE(fake::DeliverPostedMessages());
}

TEST_F(BrowserHostTest, AnEmptyHandOffStartsNothingAndClosesNothing) {
  StartWith({});
  // The zeroed buffer reads as an empty string. No closing message may follow either, or the
  // launcher would vanish with no game client in its place.
  LaunchGameClient(HandOffBuffer("").get());
  EXPECT_TRUE(fake::StartedPrograms().empty());
  EXPECT_TRUE(fake::PendingMessages().empty());
}

// A hand-off that is never handled must still free its buffer: the host window may be gone by
// the time the message would be delivered, or the quit message may come first and end the loop
// with the hand-off still queued (Reset stands for the end of the process then). Under
// LeakSanitizer (scripts/sanitizer-check.sh) a lost buffer is a leak reported as the program
// ends, which fails it.
TEST_F(BrowserHostTest, AHandOffThatIsNeverHandledFreesItsBuffer) {
  struct Case {
    const char* what;
    bool hostWindowGoneFirst;
  };
  for (const Case& c : {Case{"the host window is destroyed before delivery", true},
                        Case{"the quit message comes first", false}}) {
    SCOPED_TRACE(c.what);
    // GoogleTest runs SetUp once for the whole test, so the second round has to prepare its own
    // desktop and globals.
    SetUp();
    StartWith({});
    GAME_PAGE_URL = "http://game.example.com/velk-comm-new/index.html";
    CefRefPtr<fake_engine::FakeBrowser> browser = new fake_engine::FakeBrowser(9100);
    // Posted before the hand-off so that it lies ahead of it in the queue; delivery then ends with
    // the hand-off still waiting.
    if (!c.hostWindowGoneFirst) PostQuitMessage(0);
    // An address that starts with the game page's address is what makes the handler post the
    // hand-off, so this takes the real path, buffer included.
    g_appHandler->OnAddressChange(browser.get(), nullptr, CefString(GAME_PAGE_URL + "?token=1"));
    ASSERT_FALSE(fake::PendingMessages().empty()) << "the hand-off was posted";
    // Takes the host window along, so the queued hand-off is addressed to a window that no longer
    // exists.
    if (c.hostWindowGoneFirst) DestroyWindow(g_mainWindow);
    fake::DeliverPostedMessages();
    EXPECT_TRUE(fake::StartedPrograms().empty()) << "no window took the hand-off";
    // Discards the desktop together with any message still queued, which has to free the buffer
    // that message carries.
    fake::Reset();
    g_appHandler = nullptr;
  }
}

}  // namespace
