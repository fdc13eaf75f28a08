// The engine-wide settings as WebView2's browser process takes them: proxy answers as switches of
// one command line, which no value may end or extend, and locales as language tags.

#include "engine/webview2/browser_arguments.h"

#include <gtest/gtest.h>

namespace {

using engine_webview2::BuildProxyArguments;
using engine_webview2::LanguageTag;

// One row of the table: `list` is the raw proxy answer, `arguments` the exact switch text expected
// of it, and `problem` whether an explanation must come back. In the rows a problem goes with
// empty arguments, so a refused answer never leaves half a switch.
struct ProxyCase {
  const char* name;
  ProxyType type;
  const char* list;
  const char* arguments;
  bool problem;
};

class ProxyArgumentsTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyArgumentsTest, BecomeSwitchesOrTheDesktopsSettings) {
  const auto result = BuildProxyArguments(GetParam().type, GetParam().list);
  EXPECT_EQ(result.arguments, GetParam().arguments);
  // Only the presence of an explanation is checked; its wording is printed on failure and may
  // change freely.
  EXPECT_EQ(!result.problem.empty(), GetParam().problem) << result.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProxyArgumentsTest,
    ::testing::Values(ProxyCase{"Direct", PROXY_TYPE_DIRECT, "", "--no-proxy-server", false},
                      ProxyCase{"Named", PROXY_TYPE_NAMED, "proxy.example.com:8080",
                                "--proxy-server=proxy.example.com:8080", false},
                      ProxyCase{"PerSchemeWithSpaces", PROXY_TYPE_NAMED,
                                " http=p1:80 ; https=socks5://[::1]:1080 ;",
                                "--proxy-server=http=p1:80;https=socks5://[::1]:1080", false},
                      ProxyCase{"Empty", PROXY_TYPE_NAMED, " ; ", "", true},
                      // A space would end the switch and start one of the page's choosing.
                      ProxyCase{"InjectedSwitch", PROXY_TYPE_NAMED,
                                "p:80 --remote-debugging-port=9222", "", true},
                      ProxyCase{"Quote", PROXY_TYPE_NAMED, "p:80\"", "", true},
                      ProxyCase{"Pac", PROXY_TYPE_PAC, "http://wpad.example.com/proxy.pac",
                                "--proxy-pac-url=http://wpad.example.com/proxy.pac", false},
                      ProxyCase{"PacWithSpace", PROXY_TYPE_PAC, "http://a/b c", "", true},
                      ProxyCase{"PacOfAnotherScheme", PROXY_TYPE_PAC, "javascript:alert(1)", "",
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageTagTest, IsTheLocalesLanguageAndRegion) {
  // The codeset after the dot is dropped and the underscore becomes the hyphen of a language tag.
  EXPECT_EQ(LanguageTag("zh_CN.UTF-8"), "zh-CN");
  EXPECT_EQ(LanguageTag("de-DE"), "de-DE");
  EXPECT_EQ(LanguageTag("en"), "en");
  // A modifier after the at sign is dropped in the same way as a codeset.
  EXPECT_EQ(LanguageTag("sr_RS@latin"), "sr-RS");
  EXPECT_EQ(LanguageTag(""), "");
  EXPECT_EQ(LanguageTag("zh CN"), "") << "a tag never holds white space";
  // With nothing before the hyphen there is no language, so there is no tag.
  EXPECT_EQ(LanguageTag("-x"), "");
}

}  // namespace
