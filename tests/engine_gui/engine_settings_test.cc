// Engine-wide settings, each in a child process with an engine of its own: the identity the
// server sees, the proxy that carries the requests, cookies kept in the cache folder across a
// restart, and the log file.

#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/engine_gui/test_support.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

namespace engine_gui {
namespace {

using test_support::TempFolder;

// Tests that load this page directly compare the child's TITLE value with "plain", so the title
// here and those expectations have to change together.
constexpr const char* PLAIN_PAGE = "<html><head><title>plain</title></head><body>x</body></html>";

// The scripted server lives in the test process and records what the child sends, so the headers
// are checked after the child has ended with status 0.
TEST(EngineSettingsTest, UserAgentAndLocaleReachTheServer) {
  test_support::ScriptedServer server;
  server.Serve("/who", {200, "text/html", PLAIN_PAGE, {}});
  const ChildResult child =
      RunChild({"--child=load", "--url=" + server.Url("/who"),
                "--user-agent=VelkTestAgent/3.1 (engine test)", "--locale=de_DE"});
  ASSERT_EQ(child.exitStatus, 0) << child.errors;
  const auto requests = server.RequestsFor("/who");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().headers.at("user-agent"), "VelkTestAgent/3.1 (engine test)");
  const std::string languages = requests.front().headers.at("accept-language");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: "de-DE,de;q=0.9" gives 0, while "en,de-DE" gives npos. The locale is passed as de_DE but
  // has to arrive with a hyphen.
  EXPECT_EQ(languages.rfind("de-DE", 0), 0u) << languages;
  // The bare language must follow as a weighted fallback. "de-DE" on its own does not satisfy
  // this, since no "de;" occurs in it.
  EXPECT_NE(languages.find("de;"), std::string::npos) << languages;
}

TEST(EngineSettingsTest, ProductVersionExtendsTheEnginesOwnUserAgent) {
  test_support::ScriptedServer server;
  server.Serve("/who", {200, "text/html", PLAIN_PAGE, {}});
  const ChildResult child = RunChild(
      {"--child=load", "--url=" + server.Url("/who"), "--product-version=VelkLauncher/2.5"});
  ASSERT_EQ(child.exitStatus, 0) << child.errors;
  const auto requests = server.RequestsFor("/who");
  ASSERT_FALSE(requests.empty());
  const std::string agent = requests.front().headers.at("user-agent");
  // Both parts are checked because the product version has to be added to WebKit's agent string,
  // whereas --user-agent in the test above replaces the whole string.
  EXPECT_NE(agent.find("AppleWebKit/"), std::string::npos) << agent;
  EXPECT_NE(agent.find("VelkLauncher/2.5"), std::string::npos) << agent;
}

// A named proxy, in each form the list can take, carries a request for a host that only the
// proxy knows: without it the name would not resolve.
TEST(EngineSettingsTest, NamedProxyCarriesTheRequests) {
  test_support::ScriptedServer proxy;
  proxy.ServeEverything(
      {200, "text/html", "<html><head><title>via proxy</title></head></html>", {}});
  const std::string lists[] = {
      proxy.HostPort(),
      "http=" + proxy.HostPort() + ";https=127.0.0.1:1",
      " http://" + proxy.HostPort() + " ; 127.0.0.1:1",
  };
  for (const std::string& list : lists) {
    SCOPED_TRACE(list);
    // One proxy serves all the rounds and its record keeps growing, so the old count is the index
    // of this round's first request. If earlier rounds left 2 requests, requests[2] is examined,
    // and the size check below keeps that index in range.
    const std::size_t before = proxy.Requests().size();
    const ChildResult child = RunChild({"--child=load", "--url=http://proxied.invalid/page",
                                        "--proxy-type=named", "--proxy-config=" + list});
    ASSERT_EQ(child.exitStatus, 0) << child.errors;
    EXPECT_EQ(ChildValue(child, "TITLE"), "via proxy");
    const auto requests = proxy.Requests();
    ASSERT_GT(requests.size(), before);
    // The URL names no port, so the recorded host carries 80, the default for http.
    EXPECT_EQ(requests[before].host, "proxied.invalid:80");
    EXPECT_EQ(requests[before].path, "/page");
  }
}

TEST(EngineSettingsTest, UnusableProxyAnswersFallBackToTheDesktopWithANotice) {
  test_support::ScriptedServer server;
  server.Serve("/direct", {200, "text/html", PLAIN_PAGE, {}});
  struct Case {
    const char* type;
    const char* config;
    const char* notice;
  };
  // One case names a setup script and the other an entry that cannot be read as host:port. In both
  // the page must still load with status 0, and the child's error output must contain the notice.
  const Case cases[] = {
      {"pac", "http://127.0.0.1:1/proxy.pac", "proxy auto-configuration script"},
      {"named", "no port:here", "is not host:port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const ChildResult child = RunChild({"--child=load", "--url=" + server.Url("/direct"),
                                        std::string("--proxy-type=") + c.type,
                                        std::string("--proxy-config=") + c.config});
    ASSERT_EQ(child.exitStatus, 0) << child.errors;
    EXPECT_EQ(ChildValue(child, "TITLE"), "plain");
    EXPECT_NE(child.errors.find(c.notice), std::string::npos) << child.errors;
  }
}

TEST(EngineSettingsTest, DirectProxyTypeConnectsWithoutProxy) {
  test_support::ScriptedServer server;
  server.Serve("/direct", {200, "text/html", PLAIN_PAGE, {}});
  const ChildResult child =
      RunChild({"--child=load", "--url=" + server.Url("/direct"), "--proxy-type=direct"});
  ASSERT_EQ(child.exitStatus, 0) << child.errors;
  EXPECT_EQ(ChildValue(child, "TITLE"), "plain");
  EXPECT_EQ(server.RequestsFor("/direct").size(), 1u);
}

// Each load runs in its own process, so the cookie can pass from one to the next only through the
// cache folder. Max-Age matters: without it this would be a session cookie, which is not meant to
// outlive the engine.
TEST(EngineSettingsTest, CookieSurvivesARestartWithTheSameCachePath) {
  test_support::ScriptedServer server;
  server.Serve("/set",
               {200, "text/html", PLAIN_PAGE, {{"Set-Cookie", "velk=kept; Max-Age=3600; Path=/"}}});
  server.Serve("/check", {200, "text/html", PLAIN_PAGE, {}});
  TempFolder cache;
  TempFolder otherCache;
  ASSERT_EQ(RunChild({"--child=load", "--url=" + server.Url("/set"),
                      "--cache-path=" + cache.path().string()})
                .exitStatus,
            0);
  ASSERT_EQ(RunChild({"--child=load", "--url=" + server.Url("/check"),
                      "--cache-path=" + cache.path().string()})
                .exitStatus,
            0);
  ASSERT_EQ(RunChild({"--child=load", "--url=" + server.Url("/check"),
                      "--cache-path=" + otherCache.path().string()})
                .exitStatus,
            0);
  // Requests are recorded in the order of the runs: checks[0] comes from the child that shares the
  // first cache, checks[1] from the one with the other folder. The second is the control, showing
  // that the cookie came from the folder.
  const auto checks = server.RequestsFor("/check");
  ASSERT_EQ(checks.size(), 2u);
  // This has to be an assertion that stops the test, because at() on the next line throws when the
  // header is absent.
  ASSERT_TRUE(checks[0].headers.count("cookie"));
  EXPECT_NE(checks[0].headers.at("cookie").find("velk=kept"), std::string::npos);
  EXPECT_EQ(checks[1].headers.count("cookie"), 0u);
  EXPECT_TRUE(
      g_file_test((cache.path().string() + "/cookies.sqlite").c_str(), G_FILE_TEST_IS_REGULAR));
}

TEST(EngineSettingsTest, LogFileTakesMessagesAtOrAboveTheSeverity) {
  TempFolder folder;
  const std::string infoLog = folder.path().string() + "/info.log";
  const std::string errorLog = folder.path().string() + "/error.log";
  // A refused connection is a cheap way to get a failure message into the log. The child still
  // ends with status 0 although its page did not load.
  const std::string refused =
      "--url=http://127.0.0.1:" + std::to_string(test_support::RefusingPort()) + "/";
  ASSERT_EQ(
      RunChild({"--child=load", refused, "--log-file=" + infoLog, "--log-severity=0"}).exitStatus,
      0);
  ASSERT_EQ(
      RunChild({"--child=load", refused, "--log-file=" + errorLog, "--log-severity=2"}).exitStatus,
      0);
  // A file that cannot be opened reads as an empty string, so a missing info log fails the
  // searches below with npos.
  auto read = [](const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  };
  const std::string info = read(infoLog);
  EXPECT_NE(info.find("INFO engine: engine started"), std::string::npos) << info;
  EXPECT_NE(info.find("failed with -102"), std::string::npos) << info;
  // The same two messages that appear at severity 0 must be absent at 2, which shows that the
  // threshold filters them.
  const std::string error = read(errorLog);
  EXPECT_EQ(error.find("engine started"), std::string::npos) << error;
  EXPECT_EQ(error.find("failed with"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine_gui
