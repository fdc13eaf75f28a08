// Popups that a page opens with window.open: the opener's client decides in OnBeforePopup, the
// popup gets the client it chose, and that client's request handler sees the popup's first
// navigation.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "client/client_handler.h"
#include "client/client_popup_handler.h"
#include "engine/webkit/webkit_browser.h"
#include "platform/gtk/native_window.h"
#include "platform/gtk/window_table.h"
#include "tests/engine_gui/test_support.h"
#include "tests/gui/url_recorder.h"
#include "tests/support/scripted_server.h"

namespace engine_gui {
namespace {

class PopupTest : public testing::Test {
 protected:
  void SetUp() override {
    server.Serve("/opener", {200,
                             "text/html",
                             "<html><head><title>opener</title></head><body><script>"
                             "setTimeout(function () {"
                             "  var popup = window.open('/popup-target', '_blank',"
                             "                          'width=320,height=240');"
                             "  document.title = popup ? 'opened' : 'refused';"
                             "}, 50);"
                             "</script></body></html>",
                             {}});
    server.Serve("/popup-target",
                 {200, "text/html", "<html><head><title>popup page</title></head></html>", {}});
  }

  test_support::ScriptedServer server;
};

// As the launcher does it: a hidden popup whose own client hands the address elsewhere, cancels
// the navigation and closes the popup.
TEST_F(PopupTest, PopupClientSeesTheFirstNavigationAndCanCloseThePopup) {
  ParentWindow parent(0, 0, 500, 400);
  CefRefPtr<TestClient> opener = new TestClient();
  CefRefPtr<TestClient> popupClient = new TestClient();
  popupClient->answers.cancelBrowseContaining = "/popup-target";
  popupClient->answers.closeOnBrowse = true;
  opener->answers.popupClient = popupClient;
  opener->answers.popupVisible = false;
  ASSERT_TRUE(OpenBrowser(opener.get(), parent.handle(), server.Url("/opener")));

  ASSERT_TRUE(PumpUntil([&] { return !popupClient->browses.empty(); }));
  ASSERT_EQ(opener->popups.size(), 1u);
  EXPECT_EQ(opener->popups[0], server.Url("/popup-target"));
  EXPECT_EQ(popupClient->browses[0], server.Url("/popup-target"));
  ASSERT_EQ(popupClient->created.size(), 1u);
  CefRefPtr<CefBrowser> popup = popupClient->created[0];
  EXPECT_TRUE(popup->IsPopup());
  EXPECT_EQ(popupClient->events.front(), "created");
  // Hidden as its window information said.
  GtkWidget* window = platform::gtk::GetNativeWidget(popup->GetWindowHandle());
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(gtk_widget_get_mapped(window));

  ASSERT_TRUE(PumpUntil([&] { return popupClient->closed.size() == 1; }));
  EXPECT_EQ(popupClient->doCloseCalls, 1);
  EXPECT_FALSE(platform::IsWindow(popup->GetWindowHandle()));
  EXPECT_TRUE(server.RequestsFor("/popup-target").empty());
  // The opener's own browser is untouched, and its client heard nothing of the popup's life.
  EXPECT_EQ(opener->created.size(), 1u);
  EXPECT_TRUE(opener->closed.empty());
  EXPECT_TRUE(
      PumpUntil([&] { return !opener->titles.empty() && opener->titles.back() == "opened"; }));
}

TEST_F(PopupTest, VisiblePopupShowsInItsOwnWindow) {
  ParentWindow parent(0, 0, 500, 400);
  CefRefPtr<TestClient> opener = new TestClient();
  ASSERT_TRUE(OpenBrowser(opener.get(), parent.handle(), server.Url("/opener")));
  ASSERT_TRUE(PumpUntil([&] { return opener->created.size() == 2; }));
  CefRefPtr<CefBrowser> popup = opener->created[1];
  EXPECT_TRUE(popup->IsPopup());
  GtkWidget* window = platform::gtk::GetNativeWidget(popup->GetWindowHandle());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(window); }));
  EXPECT_TRUE(PumpUntil([&] { return !server.RequestsFor("/popup-target").empty(); }));
  // The page asked for 320 x 240.
  EXPECT_TRUE(PumpUntil([&] {
    return gtk_widget_get_allocated_width(window) == 320 &&
           gtk_widget_get_allocated_height(window) == 240;
  }));
  popup->CloseBrowser();
  EXPECT_TRUE(PumpUntil([&] { return opener->closed.size() == 1; }));
  EXPECT_EQ(opener->closed[0], popup);
}

TEST_F(PopupTest, CancelledPopupIsNeverMade) {
  ParentWindow parent(0, 0, 500, 400);
  CefRefPtr<TestClient> opener = new TestClient();
  opener->answers.cancelPopup = true;
  ASSERT_TRUE(OpenBrowser(opener.get(), parent.handle(), server.Url("/opener")));
  ASSERT_TRUE(
      PumpUntil([&] { return !opener->titles.empty() && opener->titles.back() == "refused"; }));
  EXPECT_EQ(opener->popups.size(), 1u);
  EXPECT_EQ(opener->created.size(), 1u);
  EXPECT_TRUE(server.RequestsFor("/popup-target").empty());
}

// The launcher's own browser client as the opener, with every kind of popup a page makes: blank
// ones sent on to an address at once, blank ones closed by their opener, and more blank ones
// left waiting than may wait. Whatever a popup was, once it is closed nothing of it stays: no
// popup client, no browser object, no view (finalized), no window in the window table.
TEST_F(PopupTest, ClosedPopupsLeaveNoObjectBehind) {
  gui::UrlRecorder recorder;
  constexpr int ROUNDS = 10;
  const std::string target = server.Url("/outside");
  server.Serve(
      "/many",
      {200,
       "text/html",
       "<html><body><script>var waiting=[],i=0;var round=setInterval(function(){"
       "if(i==" +
           std::to_string(ROUNDS) +
           "){clearInterval(round);fetch('/done');return}i++;var "
           "sent=window.open('about:blank');if(sent)sent.location='" +
           target +
           "?'+i;var shut=window.open('');if(shut)shut.close();var named=window.open('','n'+i);"
           "if(named){named.document.write('<p>order '+i+'</p>');waiting.push(named)}},300);"
           "var poll=setInterval(function(){fetch('/go').then(function(r){if(!r.ok)return;"
           "clearInterval(poll);for(var j=0;j<waiting.length;j++)waiting[j].close()})},200)"
           "</script></body></html>",
       {}});
  ParentWindow parent(0, 0, 500, 400);
  CefRefPtr<ClientHandler> handler = new ClientHandler();
  CefWindowInfo windowInfo;
  windowInfo.style = platform::WS_CHILD | platform::WS_VISIBLE;
  windowInfo.width = 400;
  windowInfo.height = 300;
  windowInfo.parent_window = parent.handle();
  ASSERT_TRUE(CefCreateBrowser(windowInfo, handler.get(), CefString(server.Url("/many")),
                               CefBrowserSettings()));
  ASSERT_TRUE(PumpUntil([&] { return handler->GetMainBrowser() != nullptr; }));
  CefRefPtr<CefBrowser> opener = handler->GetMainBrowser();
  const std::size_t windowsWithOpener = platform::gtk::Windows().size();

  // Every address sent on reaches the desktop once; the named popups that are left wait, at
  // most the limit's number of them.
  EXPECT_TRUE(PumpUntil([&] { return recorder.Opened().size() >= 3; }));
  // Once the page has made every popup, only the waiting ones are left, each with its one
  // browser, view and window.
  ASSERT_TRUE(PumpUntil([&] {
    const std::size_t waiting = handler->WaitingPopupCount();
    return !server.RequestsFor("/done").empty() &&
           ClientPopupHandler::LiveCount() == static_cast<int>(waiting) &&
           engine_webkit::WebKitBrowser::LiveBrowserCount() == 1 + waiting;
  })) << ClientPopupHandler::LiveCount()
      << " popup clients, " << engine_webkit::WebKitBrowser::LiveBrowserCount() << " browsers";
  const std::size_t waiting = handler->WaitingPopupCount();
  EXPECT_GE(waiting, 1u);
  EXPECT_LE(waiting, POPUP_WAITING_LIMIT);
  EXPECT_TRUE(PumpUntil([&] {
    return engine_webkit::WebKitBrowser::LiveViewCount() == 1 + waiting &&
           engine_webkit::WebKitBrowser::LivePopupWindowCount() == waiting;
  })) << engine_webkit::WebKitBrowser::LiveViewCount()
      << " views, " << engine_webkit::WebKitBrowser::LivePopupWindowCount() << " popup windows";
  EXPECT_EQ(platform::gtk::Windows().size(), windowsWithOpener + waiting);

  // The opener closes the ones that wait, once the server tells it to.
  server.Serve("/go", {200, "text/plain", "go", {}});
  EXPECT_TRUE(PumpUntil([&] { return ClientPopupHandler::LiveCount() == 0; }))
      << ClientPopupHandler::LiveCount();
  EXPECT_TRUE(PumpUntil([&] {
    return engine_webkit::WebKitBrowser::LiveBrowserCount() == 1 &&
           engine_webkit::WebKitBrowser::LiveViewCount() == 1 &&
           engine_webkit::WebKitBrowser::LivePopupWindowCount() == 0;
  })) << engine_webkit::WebKitBrowser::LiveBrowserCount()
      << " browsers, " << engine_webkit::WebKitBrowser::LiveViewCount() << " views, "
      << engine_webkit::WebKitBrowser::LivePopupWindowCount() << " popup windows";
  EXPECT_EQ(handler->WaitingPopupCount(), 0u);
  EXPECT_EQ(platform::gtk::Windows().size(), windowsWithOpener);
  EXPECT_EQ(server.RequestsFor("/outside").size(), 0u) << "a popup loaded its page itself";
  std::vector<std::string> expected;
  for (int i = 1; i <= 3; ++i) expected.push_back(target + "?" + std::to_string(i));
  const std::vector<std::string> opened = recorder.Opened();
  ASSERT_GE(opened.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(opened.begin(), opened.begin() + 3), expected);
}

}  // namespace
}  // namespace engine_gui
