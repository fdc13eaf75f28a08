// Per-browser settings that reach WebKit: scripts run only while "javascript_disabled" is off.

#include <gtest/gtest.h>

#include "tests/engine_gui/test_support.h"
#include "tests/support/scripted_server.h"

namespace engine_gui {
namespace {

// The markup's title is "static" and the script changes it to "script ran", so the last title
// reported tells whether the script ran.
TEST(BrowserSettingsTest, JavascriptDisabledStopsPageScripts) {
  test_support::ScriptedServer server;
  server.Serve("/script", {200,
                           "text/html",
                           "<html><head><title>static</title></head><body>"
                           "<script>document.title = 'script ran';</script></body></html>",
                           {}});
  struct Case {
    bool disabled;
    const char* title;
  };
  // The round with scripts enabled proves that the page's script works, so "static" in the other
  // round can be put down to the setting.
  for (const Case c : {Case{false, "script ran"}, Case{true, "static"}}) {
    SCOPED_TRACE(c.disabled);
    ParentWindow parent(0, 0, 500, 400);
    CefRefPtr<TestClient> client = new TestClient();
    CefBrowserSettings settings;
    settings.javascript_disabled = c.disabled;
    ASSERT_TRUE(OpenBrowser(client.get(), parent.handle(), server.Url("/script"), settings));
    ASSERT_TRUE(WaitForLoads(client.get()));
    // A title change may be reported after the load ends, so wait before reading the last one.
    PumpFor(300);
    ASSERT_FALSE(client->titles.empty());
    EXPECT_EQ(client->titles.back(), c.title);
  }
}

}  // namespace
}  // namespace engine_gui
