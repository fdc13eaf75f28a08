// Failed loads reach OnLoadError with the engine's error number, and the handler's error page
// replaces the failed one. TLS errors always fail: a server with a self-signed certificate never
// gets to serve its page.

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "tests/engine_gui/test_support.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

namespace engine_gui {
namespace {

using test_support::TempFolder;

constexpr const char* ERROR_PAGE =
    "<html><head><title>handler error page</title></head><body>failed</body></html>";

// The title the main frame showed last, or empty.
std::string LastTitle(const TestClient& client) {
  return client.titles.empty() ? std::string() : client.titles.back();
}

struct FailingLoad {
  const char* name;
  int expectedCode;
};

TEST(LoadErrorTest, FailedLoadsReachTheHandlerAndShowItsPage) {
  TempFolder folder;
  ASSERT_TRUE(test_support::MakeSelfSignedCertificate(folder.path().string()))
      << "the openssl command is needed";
  test_support::ScriptedServer tlsServer(folder.path().string() + "/certificate.pem",
                                         folder.path().string() + "/key.pem");
  tlsServer.Serve("/secret", {200, "text/html", "<html><title>secret</title></html>", {}});

  const std::pair<FailingLoad, std::string> cases[] = {
      {{"connection refused", -102},
       "http://127.0.0.1:" + std::to_string(test_support::RefusingPort()) + "/page"},
      {{"name not resolved", -105}, "http://nonexistent.invalid/page"},
      {{"untrusted certificate", -202}, tlsServer.Url("/secret")},
      // Refused before any request is made.
      {{"blocked port 1", -311}, "http://127.0.0.1:1/page"},
      {{"blocked port 9", -311}, "http://127.0.0.1:9/"},
      {{"unknown scheme", -301}, "nosuchscheme://127.0.0.1/page"},
  };
  for (const auto& [load, url] : cases) {
    SCOPED_TRACE(load.name);
    ParentWindow parent(0, 0, 500, 400);
    CefRefPtr<TestClient> client = new TestClient();
    client->answers.errorPage = ERROR_PAGE;
    ASSERT_TRUE(OpenBrowser(client.get(), parent.handle(), url));
    ASSERT_TRUE(PumpUntil([&] { return !client->loadErrors.empty(); }));
    EXPECT_EQ(client->loadErrors.front().code, load.expectedCode);
    EXPECT_EQ(client->loadErrors.front().url, url);
    // The handler's page is shown in place of the failed one, under the failed address.
    EXPECT_TRUE(PumpUntil(
        [&] { return !client->titles.empty() && LastTitle(*client) == "handler error page"; }));
    EXPECT_EQ(client->MainAddress(), url);
    EXPECT_EQ(client->loadErrors.size(), 1u);
  }
  // The TLS handshake failed before any request, so the server never served its page.
  EXPECT_TRUE(tlsServer.RequestsFor("/secret").empty());
}

TEST(LoadErrorTest, WithoutAnErrorPageTheEngineShowsItsOwn) {
  ParentWindow parent(0, 0, 500, 400);
  CefRefPtr<TestClient> client = new TestClient();
  const std::string url = "http://127.0.0.1:" + std::to_string(test_support::RefusingPort()) + "/";
  ASSERT_TRUE(OpenBrowser(client.get(), parent.handle(), url));
  ASSERT_TRUE(PumpUntil([&] { return !client->loadErrors.empty(); }));
  PumpFor(500);
  for (const std::string& title : client->titles) EXPECT_NE(title, "handler error page");
  EXPECT_EQ(client->loadErrors.size(), 1u);
}

TEST(LoadErrorTest, CancelledNavigationIsNoLoadError) {
  test_support::ScriptedServer server;
  server.Serve("/start", {200,
                          "text/html",
                          "<html><body><a id='a' href='/blocked'>x</a><script>"
                          "setTimeout(function () { document.getElementById('a').click(); }, 50);"
                          "</script></body></html>",
                          {}});
  ParentWindow parent(0, 0, 500, 400);
  CefRefPtr<TestClient> client = new TestClient();
  client->answers.cancelBrowseContaining = "/blocked";
  client->answers.errorPage = ERROR_PAGE;
  ASSERT_TRUE(OpenBrowser(client.get(), parent.handle(), server.Url("/start")));
  ASSERT_TRUE(PumpUntil([&] {
    return !client->browses.empty() && client->browses.back() == server.Url("/blocked");
  }));
  PumpFor(500);
  EXPECT_TRUE(client->loadErrors.empty());
  EXPECT_TRUE(server.RequestsFor("/blocked").empty());
  EXPECT_EQ(client->MainAddress(), server.Url("/start"));
}

// A browser whose page failed because nothing listened at its address yet: the server comes up
// there later, as a login server that starts after the launcher.
class ServerNotUpTest : public ::testing::Test {
 protected:
  // Opens the page and waits for its first failure.
  void SetUp() override {
    port = test_support::RefusingPort();
    ASSERT_NE(port, 0u);
    url = "http://127.0.0.1:" + std::to_string(port) + "/login";
    client->answers.errorPage = ERROR_PAGE;
    ASSERT_TRUE(OpenBrowser(client.get(), parent.handle(), url));
    ASSERT_TRUE(PumpUntil([&] { return !client->loadErrors.empty(); }));
    firstFailure = std::chrono::steady_clock::now();
  }

  // Brings the server up at the page's address, with the page.
  void StartTheServer() {
    server.emplace(port);
    server->Serve("/login", {200, "text/html", "<html><title>login page</title></html>", {}});
  }

  ParentWindow parent{0, 0, 500, 400};
  CefRefPtr<TestClient> client = new TestClient();
  unsigned port = 0;
  std::string url;
  std::chrono::steady_clock::time_point firstFailure;
  std::optional<test_support::ScriptedServer> server;
};

// A page that failed because its server was not up is tried again by itself, after 2 s and then
// after longer pauses; once the server is up, the page shows as if nothing had happened.
TEST_F(ServerNotUpTest, APageThatFailedForWantOfItsServerComesBackByItself) {
  // The first retry comes 2 s after the first failure, not at once, and fails too. The failure
  // is seen here a little after the binding saw it, so the bound leaves room for a busy machine.
  ASSERT_TRUE(PumpUntil([&] { return client->loadErrors.size() >= 2; }, 6000));
  EXPECT_GE(std::chrono::steady_clock::now() - firstFailure, std::chrono::milliseconds(1000));
  EXPECT_EQ(client->loadErrors[1].code, -102);
  EXPECT_EQ(client->loadErrors[1].url, url);
  EXPECT_TRUE(PumpUntil([&] { return LastTitle(*client) == "handler error page"; }));

  StartTheServer();
  // The next retry waits 4 s.
  ASSERT_TRUE(PumpUntil([&] { return LastTitle(*client) == "login page"; }, 8000));
  EXPECT_EQ(client->MainAddress(), url);
  EXPECT_EQ(server->RequestsFor("/login").size(), 1u);
  // Once the page is there, nothing is tried again.
  PumpFor(2500);
  EXPECT_EQ(server->RequestsFor("/login").size(), 1u);
}

// When the desktop reports that the network came back, a failed page is tried again at once
// instead of after its pause. The report is the default network monitor's own signal.
TEST_F(ServerNotUpTest, APageThatFailedIsTriedAgainAtOnceWhenTheNetworkComesBack) {
  ASSERT_TRUE(PumpUntil([&] { return LastTitle(*client) == "handler error page"; }));

  StartTheServer();
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  g_signal_emit_by_name(monitor, "network-changed", FALSE);
  g_signal_emit_by_name(monitor, "network-changed", TRUE);
  // Well before the 2 s pause is over.
  EXPECT_TRUE(PumpUntil([&] { return LastTitle(*client) == "login page"; }, 1200));
  EXPECT_EQ(client->loadErrors.size(), 1u);
}

// Errors that no retry can cure are not tried again.
TEST(LoadErrorTest, AFailureThatNoRetryCuresIsNotRetried) {
  ParentWindow parent(0, 0, 500, 400);
  CefRefPtr<TestClient> client = new TestClient();
  client->answers.errorPage = ERROR_PAGE;
  ASSERT_TRUE(OpenBrowser(client.get(), parent.handle(), "http://127.0.0.1:1/page"));
  ASSERT_TRUE(PumpUntil([&] { return !client->loadErrors.empty(); }));
  PumpFor(3000);
  EXPECT_EQ(client->loadErrors.size(), 1u);
}

}  // namespace
}  // namespace engine_gui
