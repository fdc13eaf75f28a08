// Popups that a page opens with window.open: the opener's client decides in OnBeforePopup, the
// popup gets the client it chose, and that client's request handler sees the popup's first
// navigation.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/gtk/native_window.h"
#include "tests/engine_gui/test_support.h"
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

}  // namespace
}  // namespace engine_gui
