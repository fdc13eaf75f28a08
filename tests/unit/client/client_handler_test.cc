// The browser client with a fake engine and the fake desktop, driven from several threads.

#include "client/client_handler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "common/commands.h"
#include "common/endpoints.h"
#include "platform/fake/fake_platform.h"
#include "tests/unit/fake_engine/fake_engine.h"

namespace {
using fake_engine::FakeBrowser;
using namespace platform;

// Two different handles, so a test can tell from the recorded window which browser it came from.
constexpr Window MAIN_BROWSER_WINDOW = 7002;
constexpr Window OTHER_BROWSER_WINDOW = 7003;

// Each test gets a new fixture, and so a handler with no main browser and no hand-off behind it.
// The handler talks to the host only by posting messages, which the tests read from the fake
// desktop's queue.
class ClientHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    // The page that starts the game is a global setting; the hand-off tests below build their
    // addresses on this same text.
    GAME_PAGE_URL = "http://game.example.com/velk-comm-new/index.html";
    // The desktop takes posts only for a live window, so the host is one; it keeps what reaches
    // it to itself.
    WindowClass hostClass;
    hostClass.name = "Host";
    hostClass.procedure = [](Window, std::uint32_t, WPARAM, LPARAM) { return LRESULT{0}; };
    ASSERT_TRUE(RegisterWindowClass(hostClass));
    hostWindow = CreateTopLevelWindow("Host", "host", 0, 0, 0, 10, 10, NO_WINDOW);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its host
    // window.
    ASSERT_NE(hostWindow, NO_WINDOW);
    handler->SetHostWindow(hostWindow);
  }

  std::vector<fake::PostedMessage> Posted() { return fake::PendingMessages(); }

  Window hostWindow = NO_WINDOW;
  // The fixture's own references keep the handler and both browsers alive for the whole test,
  // whatever the calls under test take and release.
  CefRefPtr<ClientHandler> handler = new ClientHandler();
  CefRefPtr<FakeBrowser> mainBrowser = new FakeBrowser(MAIN_BROWSER_WINDOW);
  CefRefPtr<FakeBrowser> otherBrowser = new FakeBrowser(OTHER_BROWSER_WINDOW);
};

TEST_F(ClientHandlerTest, HandsItselfOutAsTenHandlersAndNoneForTheOtherThree) {
  // The count is compared with this starting value, so the test does not depend on how many
  // references the fixture holds.
  const int before = handler->GetRefCt();
  {
    CefRefPtr<CefBase> handlers[] = {handler->GetLifeSpanHandler(),  handler->GetLoadHandler(),
                                     handler->GetRequestHandler(),   handler->GetDisplayHandler(),
                                     handler->GetFocusHandler(),     handler->GetKeyboardHandler(),
                                     handler->GetMenuHandler(),      handler->GetPrintHandler(),
                                     handler->GetV8ContextHandler(), handler->GetDragHandler()};
    for (auto& each : handlers) {
      ASSERT_NE(each, nullptr);
      // The interfaces are separate bases, so their pointers may differ in value; the cast leads
      // each back to the whole object before comparing.
      EXPECT_EQ(dynamic_cast<ClientHandler*>(each.get()), handler.get());
    }
    // The getters' temporaries are gone by now, so only the ten array elements add to the count.
    // They go with the block, which the last check relies on.
    EXPECT_EQ(handler->GetRefCt(), before + 10) << "one count shared by every interface";
    EXPECT_EQ(handler->GetFindHandler(), nullptr);
    EXPECT_EQ(handler->GetJSDialogHandler(), nullptr);
    EXPECT_EQ(handler->GetRenderHandler(), nullptr);
  }
  EXPECT_EQ(handler->GetRefCt(), before);
}

TEST_F(ClientHandlerTest, IsDestroyedExactlyWhenTheLastReferenceGoes) {
  // A local class cannot use its function's automatic variables, so the flag is static. It is
  // therefore set to false by hand below, or a repeated run would start with true.
  static bool destroyed;
  struct Observed : ClientHandler {
    ~Observed() override { destroyed = true; }
  };
  destroyed = false;
  // A raw pointer keeps the count in the test's hands: it starts at 0, two AddRef calls make 2,
  // and the releases return 1 and 0. After the last one the object is gone and only the flag may
  // be read.
  Observed* observed = new Observed();
  observed->AddRef();
  observed->AddRef();
  EXPECT_EQ(observed->Release(), 1);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(observed->Release(), 0);
  EXPECT_TRUE(destroyed);
}

// Takes the main browser through none, first, kept, closed and replaced. The order matters, as
// each step starts from the state the one before left.
TEST_F(ClientHandlerTest, RecordsOnlyTheFirstBrowserUntilItCloses) {
  EXPECT_EQ(handler->GetMainBrowser(), nullptr);
  EXPECT_EQ(handler->GetBrowserWindow(), NO_WINDOW);

  handler->OnAfterCreated(mainBrowser.get());
  handler->OnAfterCreated(otherBrowser.get());  // developer tools, say
  EXPECT_EQ(handler->GetMainBrowser().get(), mainBrowser.get());
  EXPECT_EQ(handler->GetBrowserWindow(), MAIN_BROWSER_WINDOW);

  handler->OnBeforeClose(otherBrowser.get());
  EXPECT_EQ(handler->GetMainBrowser().get(), mainBrowser.get()) << "another browser closing";

  handler->OnBeforeClose(mainBrowser.get());
  EXPECT_EQ(handler->GetMainBrowser(), nullptr);
  EXPECT_EQ(handler->GetBrowserWindow(), MAIN_BROWSER_WINDOW) << "the old window is kept";

  // The same browser was passed over while the main one was open, so what decides is whether there
  // is a main browser, not which browser comes.
  handler->OnAfterCreated(otherBrowser.get());
  EXPECT_EQ(handler->GetMainBrowser().get(), otherBrowser.get()) << "a closed main is replaced";
}

TEST_F(ClientHandlerTest, ClosingTheMainBrowserAsksTheHostWindowOncePerCall) {
  handler->OnAfterCreated(mainBrowser.get());
  // A browser that is not the main one gets false and leaves the host window alone, so the message
  // count below starts from zero.
  EXPECT_FALSE(handler->DoClose(otherBrowser.get()));
  EXPECT_TRUE(Posted().empty());

  EXPECT_TRUE(handler->DoClose(mainBrowser.get()));
  // The second call is deliberate: the handler does not remember that it has asked already, so two
  // calls make two messages.
  EXPECT_TRUE(handler->DoClose(mainBrowser.get()));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  for (const auto& message : posted) {
    EXPECT_EQ(message.window, hostWindow);
    EXPECT_EQ(message.message, WM_CLOSE);
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_EQ(message.lParam, 0);
  }
}

TEST_F(ClientHandlerTest, SuppressesEveryContextMenu) {
  CefMenuInfo info{};
  EXPECT_TRUE(handler->OnBeforeMenu(mainBrowser.get(), info));
  // The answer does not depend on the browser, so null is accepted too.
  EXPECT_TRUE(handler->OnBeforeMenu(nullptr, info));
}

TEST_F(ClientHandlerTest, ReportsDownloadsToTheHostWindow) {
  handler->DownloadSucceeded(CefString("/home/player/Documents/report (1).pdf"));
  handler->DownloadFailed(CefString("/home/player/Documents/патч.bin"));
  // One path is kept for successes and failures alike, and the later report replaces the earlier.
  // The non-ASCII name also shows that the path survives the way through CefString.
  EXPECT_EQ(handler->GetLastDownloadPath(), "/home/player/Documents/патч.bin");
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].window, hostWindow);
  EXPECT_EQ(posted[0].message, WM_COMMAND);
  EXPECT_EQ(posted[0].wParam, CMD_DOWNLOAD_DONE);
  // The notice carries no path; whoever receives it has to ask the handler for the last one.
  EXPECT_EQ(posted[0].lParam, 0);
  EXPECT_EQ(posted[1].wParam, CMD_DOWNLOAD_FAILED);
}

TEST_F(ClientHandlerTest, HandsDownloadsToANewHandlerAndClosesOnlyAnEmptyPopup) {
  // No Documents folder: the handlers write nothing, which is all this test needs.
  fake::SetDocumentsFolder("");
  CefRefPtr<FakeBrowser> emptyPopup = new FakeBrowser(7004, /*popup=*/true);
  CefRefPtr<FakeBrowser> loadedPopup = new FakeBrowser(7005, /*popup=*/true);
  loadedPopup->hasDocument = true;
  struct Case {
    CefRefPtr<FakeBrowser> browser;
    int closes;
  };
  // Only a popup without a document is closed. The main browser has no document set either, yet it
  // stays open because it is not a popup.
  for (const Case& c : {Case{mainBrowser, 0}, Case{emptyPopup, 1}, Case{loadedPopup, 0}}) {
    // This local hides the fixture's member of the same name, which is why the calls below say
    // `this->handler`.
    CefRefPtr<CefDownloadHandler> handler;
    EXPECT_TRUE(this->handler->GetDownloadHandler(c.browser.get(), CefString("application/pdf"),
                                                  CefString("report.pdf"), 1024, handler));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(c.browser->closeBrowserCalls.load(), c.closes) << c.browser->GetWindowHandle();
    // The out-parameter's earlier handler is released and replaced.
    const CefRefPtr<CefDownloadHandler> first = handler;
    // The request comes from the main browser, so the popup's close count is not touched. It also
    // covers an empty MIME type and a length of -1.
    EXPECT_TRUE(this->handler->GetDownloadHandler(mainBrowser.get(), CefString(), CefString("x"),
                                                  -1, handler));
    EXPECT_NE(handler.get(), first.get()) << "every download gets a handler of its own";
    // The one count left is `first` itself: the out-parameter let go of the old handler, and the
    // client kept no reference to it.
    EXPECT_EQ(first->GetRefCt(), 1);
  }
}

// Eight threads race to become the main browser, and exactly one wins. Nobody calls OnBeforeClose,
// so from a thread's own OnAfterCreated onwards there must be a main browser, whichever it is.
TEST_F(ClientHandlerTest, KeepsOneMainBrowserUnderConcurrentCalls) {
  constexpr int THREADS = 8;
  std::vector<CefRefPtr<FakeBrowser>> browsers;
  // All browsers exist before the first thread starts, so the threads only read the vector. Their
  // windows are 8000 to 8007.
  for (int i = 0; i < THREADS; ++i) browsers.push_back(new FakeBrowser(8000 + i));
  std::atomic<int> closesTaken{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    threads.emplace_back([&, i] {
      handler->OnAfterCreated(browsers[i].get());
      for (int round = 0; round < 200; ++round) {
        CefRefPtr<CefBrowser> current = handler->GetMainBrowser();
        // A fatal assertion returns only from this lambda: the thread ends early, and the totals
        // below then fall short.
        ASSERT_NE(current, nullptr);
        if (handler->DoClose(browsers[i].get())) ++closesTaken;
        handler->DownloadSucceeded(CefString("/tmp/file"));
      }
    });
  }
  // The totals are final only after every thread has been joined.
  for (auto& thread : threads) thread.join();
  const Window mainWindow = handler->GetBrowserWindow();
  CefRefPtr<CefBrowser> main = handler->GetMainBrowser();
  ASSERT_NE(main, nullptr);
  // The browser and its window must come from the same winner; a pair mixed from two threads would
  // differ here.
  EXPECT_EQ(main->GetWindowHandle(), mainWindow);
  EXPECT_EQ(closesTaken.load(), 200) << "only the main browser's closes are taken";
  int closes = 0, notices = 0;
  for (const auto& message : Posted()) {
    if (message.message == WM_CLOSE) ++closes;
    if (message.message == WM_COMMAND) ++notices;
  }
  EXPECT_EQ(closes, 200);
  // Every thread reports 200 downloads, main browser or not, which makes 8 * 200 = 1600 notices
  // beside the winner's 200 closes.
  EXPECT_EQ(notices, THREADS * 200);
}

// The hand-off: which addresses start the game, and what the buffer holds.
class GameHandOffTest : public ClientHandlerTest {
 protected:
  // These tests never call OnAfterCreated, so the hand-off has to work without a recorded main
  // browser, and without a frame.
  void Change(const std::string& url) {
    handler->OnAddressChange(mainBrowser.get(), nullptr, CefString(url));
  }
  // Takes the posted buffers and returns their texts; delivering them frees them.
  std::vector<std::string> TakeLaunches() {
    std::vector<std::string> texts;
    for (const auto& message : Posted()) {
      EXPECT_EQ(message.window, hostWindow);
      EXPECT_EQ(message.message, WM_COMMAND);
      EXPECT_EQ(message.wParam, CMD_LAUNCH_GAME);
      const char* buffer = reinterpret_cast<const char*>(message.lParam);
      EXPECT_EQ(buffer, message.payload.get()) << "the message owns the buffer it carries";
      // The last byte is zero even when the text is shorter, so reading the buffer as a C string
      // cannot run past its end.
      EXPECT_EQ(buffer[HANDOFF_BUFFER_SIZE - 1], '\0');
      texts.emplace_back(buffer);
    }
    // This comes after the texts were copied, since the buffers do not outlive it. It also empties
    // the queue, so the next call sees only newer launches.
    fake::DeliverPostedMessages();
    return texts;
  }
};

TEST_F(GameHandOffTest, MatchesTheExactGamePageAnywhereInTheAddress) {
  const std::string game = "http://game.example.com/velk-comm-new/index.html";
  struct Case {
    std::string url;
    bool launches;
  };
  // The page address must occur whole and byte for byte: another scheme, a capital letter or a
  // missing last letter is no match, and neither is a host that continues with `.evil.test`. It
  // may stand inside another site's query, though.
  for (const Case& c : std::vector<Case>{
           {game, true},
           {game + "?token=abc123&account=demo", true},
           {game + "#start", true},
           {"http://other.example.com/go?next=" + game + "&x=1", true},
           {"https://game.example.com/velk-comm-new/index.html", false},
           {"http://Game.example.com/velk-comm-new/index.html", false},
           {"http://game.example.com/velk-comm-new/Index.html", false},
           {"http://game.example.com/velk-comm-new/index.htm", false},
           {"http://game.example.com.evil.test/velk-comm-new/index.html", false},
           {"", false},
       }) {
    // A handler starts the game only once, so each case needs a new one; otherwise the first match
    // would silence the later ones.
    CefRefPtr<ClientHandler> fresh = new ClientHandler();
    fresh->SetHostWindow(hostWindow);
    fresh->OnAddressChange(mainBrowser.get(), nullptr, CefString(c.url));
    const auto launches = TakeLaunches();
    ASSERT_EQ(launches.size(), c.launches ? 1u : 0u) << c.url;
    if (c.launches) {
      // The whole address is handed over, not just the part that matched, so the token and account
      // reach the game.
      EXPECT_EQ(launches[0], "--url=" + c.url);
    }
  }
}

// Adding '\0' as a char keeps it within the std::string, with the text after it. Both addresses
// contain the full game page, one after the zero byte and one before it, so the byte alone is why
// they are refused.
TEST_F(GameHandOffTest, AnAddressHoldingAZeroByteIsNotHandedOff) {
  const std::string game = "http://game.example.com/velk-comm-new/index.html";
  // Cut at the zero byte, either would start the game on a wrong page.
  Change(std::string("http://other.example.com/") + '\0' + game);
  EXPECT_TRUE(TakeLaunches().empty());
  Change(game + "?token=1" + '\0' + "&more");
  EXPECT_TRUE(TakeLaunches().empty());
  // The flag stays down.
  Change(game + "?token=2");
  const auto launches = TakeLaunches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0], "--url=" + game + "?token=2");
}

TEST_F(GameHandOffTest, OnlyTheFirstMatchLaunches) {
  const std::string game = "http://game.example.com/velk-comm-new/index.html";
  // An address that does not match must not use up the one launch, so this comes before the two
  // that do.
  Change("http://login.example.com/zivoziz/velk/login/index.php");
  Change(game + "?token=1");
  Change(game + "?token=2");
  const auto launches = TakeLaunches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0], "--url=" + game + "?token=1");
}

TEST_F(GameHandOffTest, ANonAsciiAddressTravelsAsUtf8) {
  // Two characters of three UTF-8 bytes each; the comparison below is by bytes, so a change of
  // encoding on the way would show.
  const std::string url =
      "http://game.example.com/velk-comm-new/index.html?name=\xE5\x8B\x87\xE8\x80\x85";
  Change(url);
  const auto launches = TakeLaunches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0], "--url=" + url);
}

// The desktop refuses a post to a window that has gone, so the hand-off is dropped with a line.
TEST_F(GameHandOffTest, AHandOffForAHostWindowThatIsGoneIsDroppedWithALine) {
  // The window goes while the handler still holds its handle, so the failure shows up only when
  // the handler posts.
  DestroyWindow(hostWindow);
  ::testing::internal::CaptureStderr();
  Change("http://game.example.com/velk-comm-new/index.html");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "velk-launcher: the host window is gone; the game was not started\n");
  // Nothing is left in the queue for a window that no longer exists.
  EXPECT_TRUE(Posted().empty());
}

TEST_F(GameHandOffTest, AnAddressTooLongForTheBufferIsNotHandedOff) {
  const std::string game = "http://game.example.com/velk-comm-new/index.html?q=";
  // 2048 bytes less "--url=" and the terminator leaves room for 2041 bytes of address.
  const std::string fits = game + std::string(2041 - game.size(), 'a');
  // One byte over: 6 for `--url=`, 2042 of address and the terminator make 2049, and the buffer
  // holds 2048.
  const std::string tooLong = fits + "a";
  Change(tooLong);
  EXPECT_TRUE(TakeLaunches().empty());
  // Here the match stands at the very end of an address of more than 100 KB, so it is found only
  // beyond the buffer's size.
  Change(std::string(100 * 1024, 'x') + game);
  EXPECT_TRUE(TakeLaunches().empty());
  // The flag stays down, so an address that fits still hands off.
  Change(fits);
  const auto launches = TakeLaunches();
  ASSERT_EQ(launches.size(), 1u);
  // 6 + 2041 = 2047 bytes, so the text fills the buffer up to its terminator and nothing was cut.
  EXPECT_EQ(launches[0].size(), HANDOFF_BUFFER_SIZE - 1);
  EXPECT_EQ(launches[0], "--url=" + fits);
}

}  // namespace
