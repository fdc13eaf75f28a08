// How the application's proxy answer becomes WebKitGTK's proxy configuration.

#include "engine/webkit/proxy_plan.h"

#include <gtest/gtest.h>

namespace engine_webkit {
namespace {

using Mode = ProxyPlan::Mode;

// Builds an expected plan. The scheme list defaults to empty for cases with a single proxy for
// everything, and fields not set here keep the defaults of ProxyPlan.
ProxyPlan Custom(std::string defaultProxy,
                 std::vector<std::pair<std::string, std::string>> schemes = {}) {
  ProxyPlan plan;
  plan.mode = Mode::Custom;
  plan.defaultProxy = std::move(defaultProxy);
  plan.schemeProxies = std::move(schemes);
  return plan;
}

TEST(ProxyPlanTest, NamedListsBecomeCustomProxies) {
  const std::pair<const char*, ProxyPlan> cases[] = {
      {"proxy.example:3128", Custom("http://proxy.example:3128")},
      {"10.0.0.1", Custom("http://10.0.0.1")},
      {"[::1]:8080", Custom("http://[::1]:8080")},
      {"socks5://127.0.0.1:1080", Custom("socks5://127.0.0.1:1080")},
      {" a.example:1 ; b.example:2 ", Custom("http://a.example:1")},
      {"http=a.example:80;HTTPS=b.example:443",
       Custom("", {{"http", "http://a.example:80"}, {"https", "http://b.example:443"}})},
      {"http=a.example:80;d.example:9;http=c.example:81",
       Custom("http://d.example:9", {{"http", "http://a.example:80"}})},
      {";;proxy.example:3128;", Custom("http://proxy.example:3128")},
  };
  for (const auto& [list, expected] : cases) {
    SCOPED_TRACE(list);
    EXPECT_EQ(PlanProxy(PROXY_TYPE_NAMED, list), expected);
  }
}

TEST(ProxyPlanTest, UnreadableListsFallBackToTheDesktopWithAReason) {
  // Ports 0 and 65536 sit just outside the valid range of 1 to 65535. In the last list the first
  // entry is good, yet one unreadable entry rejects the whole list.
  for (const char* list : {"", " ; ", "proxy.example:0", "proxy.example:65536", "proxy.example:8x",
                           "ftp://proxy.example:21", "no host:1", "=proxy.example:1", "[::1:8080",
                           "proxy.example:3128;bad entry"}) {
    SCOPED_TRACE(list);
    const ProxyPlan plan = PlanProxy(PROXY_TYPE_NAMED, list);
    EXPECT_EQ(plan.mode, Mode::DesktopDefault);
    EXPECT_FALSE(plan.fallbackReason.empty());
  }
}

TEST(ProxyPlanTest, DirectMeansNoProxyAndPacFallsBack) {
  EXPECT_EQ(PlanProxy(PROXY_TYPE_DIRECT, "ignored:1").mode, Mode::NoProxy);
  EXPECT_TRUE(PlanProxy(PROXY_TYPE_DIRECT, "").fallbackReason.empty());
  // The reason has to quote the script's address, so that whoever reads it can tell which setting
  // was not applied.
  const ProxyPlan pac = PlanProxy(PROXY_TYPE_PAC, "http://wpad.example/proxy.pac");
  EXPECT_EQ(pac.mode, Mode::DesktopDefault);
  EXPECT_NE(pac.fallbackReason.find("http://wpad.example/proxy.pac"), std::string::npos);
}

}  // namespace
}  // namespace engine_webkit
