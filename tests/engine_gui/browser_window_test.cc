// A browser in a child window of a launcher window: its placement, what it shows, its events and
// its close.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "platform/gtk/native_window.h"
#include "tests/engine_gui/test_support.h"
#include "tests/support/scripted_server.h"

namespace engine_gui {
namespace {

constexpr const char* RED_PAGE =
    "<html><head><title>red</title></head><body style='margin:0;background:#ff0000'></body></html>";

TEST(BrowserWindowTest, PageShowsInChildWindowAtItsRectangle) {
  // Declared first, so it is destroyed last: the server can still answer while the browser, client
  // and parent window go away.
  test_support::ScriptedServer server;
  server.Serve("/red", {200, "text/html", RED_PAGE, {}});
  ParentWindow parent(40, 30, 800, 600);
  CefRefPtr<TestClient> client = new TestClient();
  // The position counts from the parent's corner, not the screen's. With the parent at 40,30, the
  // offset 100,80 puts the browser at 140,110 on screen, which is where the later checks and pixel
  // probes start.
  const BrowserPlacement placement{100, 80, 300, 200, true};
  CefRefPtr<CefBrowser> browser = OpenBrowser(client.get(), parent.handle(), server.Url("/red"),
                                              CefBrowserSettings(), placement);
  ASSERT_TRUE(browser);
  ASSERT_TRUE(WaitForLoads(client.get()));

  // The browser is announced before anything else, and every call comes on the UI thread.
  EXPECT_EQ(client->events.front(), "created");
  EXPECT_FALSE(client->calledOffUiThread);
  EXPECT_EQ(client->MainAddress(), server.Url("/red"));
  EXPECT_EQ(client->loadEnds.back(), 200);
  EXPECT_TRUE(browser->HasDocument());
  EXPECT_FALSE(browser->IsPopup());

  const platform::Window window = browser->GetWindowHandle();
  ASSERT_TRUE(platform::IsWindow(window));
  EXPECT_TRUE(platform::IsWindowVisible(window));
  GtkWidget* widget = platform::gtk::GetNativeWidget(window);
  ASSERT_TRUE(GTK_IS_WIDGET(widget));
  // GTK assigns sizes while its main loop runs, so the allocation is polled instead of read once.
  // It is relative to the parent, hence 100,80 here and 140,110 in the screen rectangle below.
  ASSERT_TRUE(PumpUntil([&] {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    return allocation.x == 100 && allocation.y == 80 && allocation.width == 300 &&
           allocation.height == 200;
  }));
  // Read as left, top, right, bottom: 140 + 300 gives the right edge 440 and 110 + 200 the bottom
  // edge 310.
  EXPECT_EQ(platform::GetWindowRect(window), (platform::Rect{140, 110, 440, 310}));

  // The page's red fills the rectangle on screen, and the parent's white surrounds it.
  EXPECT_TRUE(PumpUntil([] { return ScreenPixel(140 + 150, 110 + 100) == 0xFF0000; }));
  // These probes are read once, because the wait above has already seen the centre painted. Two
  // lie 5 pixels inside opposite corners. The other two lie 5 pixels outside the left edge (135
  // against 140) and the bottom edge (315 against 310), so a page that is shifted or too large
  // shows.
  EXPECT_EQ(ScreenPixel(140 + 5, 110 + 5), 0xFF0000u);
  EXPECT_EQ(ScreenPixel(140 + 295, 110 + 195), 0xFF0000u);
  EXPECT_EQ(ScreenPixel(140 - 5, 110 + 100), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(140 + 150, 110 + 205), 0xFFFFFFu);

  // The handle stays the same for the browser's life.
  EXPECT_EQ(browser->GetWindowHandle(), window);
}

TEST(BrowserWindowTest, BrowserWithoutVisibleStyleStaysHidden) {
  test_support::ScriptedServer server;
  server.Serve("/red", {200, "text/html", RED_PAGE, {}});
  ParentWindow parent(0, 0, 500, 400);
  CefRefPtr<TestClient> client = new TestClient();
  BrowserPlacement placement;
  placement.visible = false;
  CefRefPtr<CefBrowser> browser = OpenBrowser(client.get(), parent.handle(), server.Url("/red"),
                                              CefBrowserSettings(), placement);
  ASSERT_TRUE(browser);
  // Visibility is checked only after the load has ended, so a window that gets shown as a side
  // effect of loading would be caught too.
  ASSERT_TRUE(WaitForLoads(client.get()));
  EXPECT_FALSE(platform::IsWindowVisible(browser->GetWindowHandle()));
}

TEST(BrowserWindowTest, RequestWithoutLiveParentIsRefused) {
  CefRefPtr<TestClient> client = new TestClient();
  CefWindowInfo windowInfo;
  windowInfo.style = platform::WS_CHILD | platform::WS_VISIBLE;
  windowInfo.width = 100;
  windowInfo.height = 100;
  // This first request sets no parent_window at all; the second one below names a parent that
  // existed once.
  EXPECT_FALSE(
      CefCreateBrowser(windowInfo, client.get(), CefString("about:blank"), CefBrowserSettings()));
  // Declared outside the inner scope so that the handle's value outlives the ParentWindow it came
  // from.
  platform::Window gone;
  {
    ParentWindow parent(0, 0, 200, 200);
    gone = parent.handle();
  }
  windowInfo.parent_window = gone;
  EXPECT_FALSE(
      CefCreateBrowser(windowInfo, client.get(), CefString("about:blank"), CefBrowserSettings()));
  // Both refusals are already known from the return values. Running the main loop also gives a
  // browser announced late the time to appear in `created`.
  PumpFor(200);
  EXPECT_TRUE(client->created.empty());
}

TEST(BrowserWindowTest, SubFrameAddressesAreReportedAndCannotBeForged) {
  test_support::ScriptedServer server;
  server.Serve("/outer",
               {200, "text/html", "<html><body><iframe src='/inner'></iframe></body></html>", {}});
  // The page tries to post an address into the binding's channel; that channel lives in a
  // script world of its own, so the page cannot reach it.
  server.Serve("/inner", {200,
                          "text/html",
                          "<html><body><script>"
                          "try { window.webkit.messageHandlers.velkFrameAddress.postMessage("
                          "'http://forged.invalid/'); document.title = 'posted'; }"
                          "catch (e) { document.title = 'no channel'; }"
                          "setTimeout(function () { location.hash = 'moved'; }, 100);"
                          "</script></body></html>",
                          {}});
  ParentWindow parent(0, 0, 500, 400);
  CefRefPtr<TestClient> client = new TestClient();
  ASSERT_TRUE(OpenBrowser(client.get(), parent.handle(), server.Url("/outer")));
  // Only an exact match from a sub-frame counts, so an address reported for the main frame cannot
  // satisfy the waits below.
  auto reported = [&](const std::string& url) {
    return std::any_of(client->addresses.begin(), client->addresses.end(),
                       [&](const TestClient::Address& a) { return a.url == url && !a.isMain; });
  };
  EXPECT_TRUE(PumpUntil([&] { return reported(server.Url("/inner")); }));
  // The hash change comes from the page's 100 ms timer and loads no new document, so this wait
  // passes only if address changes within a loaded frame are reported as well.
  EXPECT_TRUE(PumpUntil([&] { return reported(server.Url("/inner#moved")); }));
  // Sub-frame reports must leave the main address alone, even though they arrive after it.
  EXPECT_EQ(client->MainAddress(), server.Url("/outer"));
  // The inner page tries its forged post before it starts the timer. The extra 300 ms lets a
  // delayed delivery reach the list before the loop searches it, main and sub-frame entries alike.
  PumpFor(300);
  for (const TestClient::Address& address : client->addresses) {
    EXPECT_EQ(address.url.find("forged"), std::string::npos);
  }
}

TEST(BrowserWindowTest, CloseLeftToTheEngineDestroysTheWindowThenReportsIt) {
  ParentWindow parent(0, 0, 500, 400);
  CefRefPtr<TestClient> client = new TestClient();
  CefRefPtr<CefBrowser> browser = OpenBrowser(client.get(), parent.handle(), "about:blank");
  ASSERT_TRUE(browser);
  // Taken while the window exists, to ask about it after its destruction and to compare with the
  // handle the closed browser still returns.
  const platform::Window window = browser->GetWindowHandle();

  browser->CloseBrowser();
  // The close is asynchronous: nothing was asked inside the call.
  EXPECT_EQ(client->doCloseCalls, 0);
  // `closed` is the last thing to be recorded, so once it is filled the question to the client and
  // the window's destruction must both be over.
  ASSERT_TRUE(PumpUntil([&] { return !client->closed.empty(); }));
  EXPECT_EQ(client->doCloseCalls, 1);
  EXPECT_FALSE(platform::IsWindow(window));
  EXPECT_EQ(client->closed.front(), browser);
  // Both searches run over the same event list, so comparing the positions compares the order in
  // which the calls came.
  const auto doClose = std::find(client->events.begin(), client->events.end(), "doclose");
  const auto beforeClose = std::find(client->events.begin(), client->events.end(), "beforeclose");
  EXPECT_LT(doClose, beforeClose);

  // A closed browser ignores further requests and keeps its handle.
  browser->CloseBrowser();
  browser->ParentWindowWillClose();
  // Closing is asynchronous, so a wrongly accepted second close would show only after the main
  // loop has run.
  PumpFor(200);
  EXPECT_EQ(client->doCloseCalls, 1);
  EXPECT_EQ(client->closed.size(), 1u);
  EXPECT_EQ(browser->GetWindowHandle(), window);
}

TEST(BrowserWindowTest, CloseTakenOverByTheClientEndsWithTheParent) {
  // Held by pointer so that the test can destroy the parent at a chosen moment while the client
  // and browser stay alive.
  auto parent = std::make_unique<ParentWindow>(0, 0, 500, 400);
  CefRefPtr<TestClient> client = new TestClient();
  // With this answer the client takes the close over: the engine asks, then leaves the window
  // standing.
  client->answers.doClose = true;
  CefRefPtr<CefBrowser> browser = OpenBrowser(client.get(), parent->handle(), "about:blank");
  ASSERT_TRUE(browser);

  browser->CloseBrowser();
  browser->CloseBrowser();
  // Two requests give two questions, because the first one closed nothing and so does not use up
  // the second.
  ASSERT_TRUE(PumpUntil([&] { return client->doCloseCalls == 2; }));
  PumpFor(200);
  EXPECT_TRUE(client->closed.empty());
  EXPECT_TRUE(platform::IsWindow(browser->GetWindowHandle()));

  // The parent's close is warned about and then happens inside the launcher's own call; the
  // client hears of the end only afterwards, from the main loop.
  browser->ParentWindowWillClose();
  // Lets whatever the warning sets off run while the parent still exists, before the parent is
  // destroyed.
  PumpFor(100);
  parent.reset();
  EXPECT_TRUE(client->closed.empty());
  EXPECT_TRUE(PumpUntil([&] { return client->closed.size() == 1; }));
  EXPECT_FALSE(client->calledOffUiThread);
}

}  // namespace
}  // namespace engine_gui
