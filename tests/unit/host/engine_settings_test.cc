/*
 * Checks how command-line switches become the engine's settings record and, when a proxy is asked
 * for, an application object that answers proxy queries. Fill parses a list of switches into the
 * global g_commandLine, and FillEngineSettings then reads that global and writes to the fixture's
 * settings and app. Tests of single fields compare the record, while the proxy tests ask the
 * application object what it answers for an address. Tables of examples cover the switches with
 * many accepted or refused spellings.
 */
#include "host/engine_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cef_app.h"
#include "engine/cef_proxy_info.h"
#include "engine/cef_settings.h"
#include "engine/cef_string.h"
#include "host/client_app.h"
#include "host/engine_command_line.h"
#include "platform/fake/fake_platform.h"

namespace {

// Parses a command line into g_commandLine and fills a fresh settings record from it.
class EngineSettingsTest : public testing::Test {
 protected:
  // The command line is global, so it is released here; otherwise the next test could read
  // switches it never gave.
  void TearDown() override { g_commandLine = nullptr; }

  // The first argument of a command line is the program's name, so one is put in front; without it
  // the first switch would take that place. The list is taken by value because it is changed here.
  // A second Fill within a test writes to the same settings and app, not to new ones.
  void Fill(std::vector<std::string> switches) {
    switches.insert(switches.begin(), "launcher");
    InitEngineCommandLine(switches);
    FillEngineSettings(settings, app);
  }

  static std::string Text(const cef_string_t& field) { return CefString(&field).ToString(); }

  // What the application object answers for an address, starting from the engine's own values.
  CefProxyInfo AskProxy(const char* url) {
    CefProxyInfo info;
    // These starting values act as markers: an answer that still holds "engine-own:1" shows that
    // the list was not written. The application object must exist before this is called, which is
    // why callers assert it first.
    info.proxy_type = PROXY_TYPE_PAC;
    info.proxy_list = "engine-own:1";
    app->GetProxyHandler()->GetProxyForUrl(url, info);
    return info;
  }

  CefSettings settings;
  CefRefPtr<CefApp> app;
};

TEST_F(EngineSettingsTest, NoSwitchesGiveTheDefaults) {
  Fill({});
  // The record carries its own size, as CEF's C structures do, so a change to its layout shows up
  // here.
  EXPECT_EQ(settings.size, 104u);
  EXPECT_FALSE(settings.multi_threaded_message_loop);
  for (const cef_string_t* field :
       {&settings.cache_path, &settings.user_agent, &settings.product_version, &settings.locale,
        &settings.log_file, &settings.javascript_flags}) {
    EXPECT_EQ(field->length, 0u);
  }
  // The severity is set to error even when no switch is given, whereas the graphics choice and the
  // quotas simply keep the zeros of a new record.
  EXPECT_EQ(settings.log_severity, LOG_SEVERITY_ERROR);
  EXPECT_EQ(settings.graphics_implementation, GRAPHICS_ANGLE);
  EXPECT_EQ(settings.local_storage_quota, 0u);
  EXPECT_EQ(settings.session_storage_quota, 0u);
  EXPECT_FALSE(app);
}

TEST_F(EngineSettingsTest, WithoutACommandLineNothingIsWritten) {
  g_commandLine = nullptr;
  // Info is chosen because an empty but parsed command line would have set error. If the value
  // survives, the function returned without writing.
  settings.log_severity = LOG_SEVERITY_INFO;
  CefString(&settings.locale) = "kept";
  FillEngineSettings(settings, app);
  EXPECT_EQ(settings.log_severity, LOG_SEVERITY_INFO);
  EXPECT_EQ(Text(settings.locale), "kept");
  EXPECT_FALSE(app);
}

TEST_F(EngineSettingsTest, TextAndPresenceSwitchesFillTheirFields) {
  // The message loop switch counts by its presence alone, so "=0" still turns it on. The
  // JavaScript flags show that a value begins after the first "=" and may itself hold dashes and
  // spaces.
  Fill({"--multi-threaded-message-loop=0", "--cache-path=/tmp/cache", "--user-agent=Velk/1.0 (x)",
        "--product-version=Velk 7", "--locale=ka_GE.UTF-8", "--log-file=/tmp/engine.log",
        "--javascript-flags=--expose-gc --harmony"});
  EXPECT_TRUE(settings.multi_threaded_message_loop);
  EXPECT_EQ(Text(settings.cache_path), "/tmp/cache");
  EXPECT_EQ(Text(settings.user_agent), "Velk/1.0 (x)");
  EXPECT_EQ(Text(settings.product_version), "Velk 7");
  EXPECT_EQ(Text(settings.locale), "ka_GE.UTF-8");
  EXPECT_EQ(Text(settings.log_file), "/tmp/engine.log");
  EXPECT_EQ(Text(settings.javascript_flags), "--expose-gc --harmony");
}

// A value that would end up in an HTTP header and fails its check is refused: the field stays
// empty, so the engine's default is used, and the other fields are filled as usual.
TEST_F(EngineSettingsTest, HeaderValuesThatFailTheirCheckLeaveTheEngineDefault) {
  // A line break in a header value would start a header of its own, so each of these three is
  // refused, even the one with nothing after the break. The cache path never goes into a header
  // and is filled as usual.
  Fill({"--locale=en-US\r\nX-Injected: 1", "--user-agent=Velk/1.0\r\nX-Injected: 1",
        "--product-version=Velk/7\n", "--cache-path=/tmp/cache"});
  EXPECT_EQ(settings.locale.length, 0u);
  EXPECT_EQ(settings.user_agent.length, 0u);
  EXPECT_EQ(settings.product_version.length, 0u);
  EXPECT_EQ(Text(settings.cache_path), "/tmp/cache");

  // The two checks differ: a locale must be plain ASCII, while the user agent may hold other UTF-8
  // text.
  Fill({"--locale=Грузия", "--user-agent=Velk/1.0 (Linux; 中文)", "--product-version=Velk/7"});
  EXPECT_EQ(settings.locale.length, 0u);
  EXPECT_EQ(Text(settings.user_agent), "Velk/1.0 (Linux; 中文)");
  EXPECT_EQ(Text(settings.product_version), "Velk/7");
}

struct SeverityExample {
  std::vector<std::string> switches;
  LogSeverity expected;
};

// The parameter comes from WithParamInterface because the fixture is already a Test; TestWithParam
// would bring in that base a second time.
class LogSeverityTest : public EngineSettingsTest,
                        public testing::WithParamInterface<SeverityExample> {};

// Matching is exact, so "Info" and "info " with a trailing space both give error, and so does a
// number such as "4".
TEST_P(LogSeverityTest, LiteralsMapAndEverythingElseIsError) {
  Fill(GetParam().switches);
  EXPECT_EQ(settings.log_severity, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogSeverityTest,
    testing::Values(SeverityExample{{"--log-severity=verbose"}, LOG_SEVERITY_VERBOSE},
                    SeverityExample{{"--log-severity=info"}, LOG_SEVERITY_INFO},
                    SeverityExample{{"--log-severity=warning"}, LOG_SEVERITY_WARNING},
                    SeverityExample{{"--log-severity=error"}, LOG_SEVERITY_ERROR},
                    SeverityExample{{"--log-severity=error-report"}, LOG_SEVERITY_ERROR_REPORT},
                    SeverityExample{{"--log-severity=disable"}, LOG_SEVERITY_DISABLE},
                    SeverityExample{{"--log-severity=Info"}, LOG_SEVERITY_ERROR},
                    SeverityExample{{"--log-severity=info "}, LOG_SEVERITY_ERROR},
                    SeverityExample{{"--log-severity="}, LOG_SEVERITY_ERROR},
                    SeverityExample{{"--log-severity"}, LOG_SEVERITY_ERROR},
                    SeverityExample{{"--log-severity=4"}, LOG_SEVERITY_ERROR}));

struct GraphicsExample {
  std::vector<std::string> switches;
  GraphicsImplementation expected;
};

class GraphicsImplementationTest : public EngineSettingsTest,
                                   public testing::WithParamInterface<GraphicsExample> {};

TEST_P(GraphicsImplementationTest, LiteralsMapAndEverythingElseLeavesTheField) {
  // A field that is not zero shows that an unknown value leaves it, rather than resetting it.
  settings.graphics_implementation = GRAPHICS_DESKTOP_COMMAND_BUFFER;
  Fill(GetParam().switches);
  EXPECT_EQ(settings.graphics_implementation, GetParam().expected);
}

// The cases with "Desktop", an empty value and no switch expect the value the test set beforehand.
// An unknown name is passed over here, unlike an unknown log severity, which is turned into error.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphicsImplementationTest,
    testing::Values(
        GraphicsExample{{"--graphics-implementation=angle"}, GRAPHICS_ANGLE},
        GraphicsExample{{"--graphics-implementation=angle-command-buffer"},
                        GRAPHICS_ANGLE_COMMAND_BUFFER},
        GraphicsExample{{"--graphics-implementation=desktop"}, GRAPHICS_DESKTOP},
        GraphicsExample{{"--graphics-implementation=desktop-command-buffer"},
                        GRAPHICS_DESKTOP_COMMAND_BUFFER},
        GraphicsExample{{"--graphics-implementation=Desktop"}, GRAPHICS_DESKTOP_COMMAND_BUFFER},
        GraphicsExample{{"--graphics-implementation="}, GRAPHICS_DESKTOP_COMMAND_BUFFER},
        GraphicsExample{{}, GRAPHICS_DESKTOP_COMMAND_BUFFER}));

// The same rule seen on a new record: the untouched field is zero, and zero is GRAPHICS_ANGLE.
TEST_F(EngineSettingsTest, UnknownGraphicsValueLeavesANewRecordAtZero) {
  Fill({"--graphics-implementation=opengl"});
  EXPECT_EQ(settings.graphics_implementation, GRAPHICS_ANGLE);
}

struct QuotaExample {
  const char* value;
  std::uint32_t expected;
};

class QuotaTest : public EngineSettingsTest, public testing::WithParamInterface<QuotaExample> {};

// The number is read past leading spaces up to the first character that is not a digit, limited to
// the signed 32-bit range, then stored unsigned with the same bits. So "100MB" gives 100, "-1"
// gives 4294967295, "4294967295" is cut to 2147483647, and "-2147483649" is cut to -2147483648,
// stored as 2147483648.
TEST_P(QuotaTest, BothQuotasReadTheLeadingNumberClampedAndStoredBitForBit) {
  const std::string value = GetParam().value;
  Fill({"--local-storage-quota=" + value, "--session-storage-quota=" + value});
  EXPECT_EQ(settings.local_storage_quota, GetParam().expected);
  EXPECT_EQ(settings.session_storage_quota, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuotaTest,
                         testing::Values(QuotaExample{"", 0u}, QuotaExample{"5242880", 5242880u},
                                         QuotaExample{"100MB", 100u}, QuotaExample{"MB", 0u},
                                         QuotaExample{"  42", 42u}, QuotaExample{"-1", 4294967295u},
                                         QuotaExample{"4294967295", 2147483647u},
                                         QuotaExample{"2147483648", 2147483647u},
                                         QuotaExample{"-2147483649", 2147483648u}));

// Different values for the two switches would reveal swapped fields, which the shared value in
// QuotaTest cannot.
TEST_F(EngineSettingsTest, QuotasAreIndependent) {
  Fill({"--local-storage-quota=10", "--session-storage-quota=20"});
  EXPECT_EQ(settings.local_storage_quota, 10u);
  EXPECT_EQ(settings.session_storage_quota, 20u);
}

TEST_F(EngineSettingsTest, DirectProxyAnswersTypeOnlyAndIgnoresTheConfig) {
  Fill({"--proxy-type=direct", "--proxy-config=ignored:8080"});
  ASSERT_TRUE(app);
  const CefProxyInfo info = AskProxy("http://www.example.com/");
  EXPECT_EQ(info.proxy_type, PROXY_TYPE_DIRECT);
  // A direct connection has no use for a list, so the engine's own entry is left in place and the
  // given config appears nowhere.
  EXPECT_EQ(info.proxy_list.ToString(), "engine-own:1");
}

TEST_F(EngineSettingsTest, NamedProxyAnswersEveryAddressAlike) {
  Fill({"--proxy-type=named", "--proxy-config=proxy.example.net:3128"});
  ASSERT_TRUE(app);
  // The empty address is included because the answer is fixed when the object is made and does not
  // depend on the address.
  for (const char* url : {"http://a.example/", "https://b.example/x?y", ""}) {
    const CefProxyInfo info = AskProxy(url);
    EXPECT_EQ(info.proxy_type, PROXY_TYPE_NAMED);
    EXPECT_EQ(info.proxy_list.ToString(), "proxy.example.net:3128");
  }
}

TEST_F(EngineSettingsTest, PacProxyAnswersWithTheScript) {
  Fill({"--proxy-type=pac", "--proxy-config=http://wpad.example/proxy.pac"});
  ASSERT_TRUE(app);
  const CefProxyInfo info = AskProxy("http://www.example.com/");
  EXPECT_EQ(info.proxy_type, PROXY_TYPE_PAC);
  // For a script, the config travels in the same list field that holds the server for a named
  // proxy.
  EXPECT_EQ(info.proxy_list.ToString(), "http://wpad.example/proxy.pac");
}

class NoProxyTest : public EngineSettingsTest,
                    public testing::WithParamInterface<std::vector<std::string>> {};

// The named and pac types need a config that is not empty, the type must match in lower case, and
// a config without a type does nothing. Only direct works alone. The reference starts out null, so
// null afterwards means it was not touched.
TEST_P(NoProxyTest, LeavesTheApplicationReferenceAsItWas) {
  Fill(GetParam());
  EXPECT_FALSE(app);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoProxyTest,
    testing::Values(std::vector<std::string>{"--proxy-type=pac"},
                    std::vector<std::string>{"--proxy-type=named", "--proxy-config="},
                    std::vector<std::string>{"--proxy-type=Named", "--proxy-config=p:1"},
                    std::vector<std::string>{"--proxy-type=", "--proxy-config=p:1"},
                    std::vector<std::string>{"--proxy-type", "--proxy-config=p:1"},
                    std::vector<std::string>{"--proxy-config=p:1"}));

TEST_F(EngineSettingsTest, ProxyReplacesAnEarlierApplicationReference) {
  CefRefPtr<CefApp> earlier = MakeClientApp(PROXY_TYPE_PAC, "old");
  app = earlier;
  Fill({"--proxy-type=direct"});
  ASSERT_TRUE(app);
  EXPECT_NE(app, earlier);
  // A count of one means only the local variable still holds the earlier object, so replacing the
  // fixture's reference released it properly.
  EXPECT_EQ(earlier->GetRefCt(), 1);
  EXPECT_EQ(AskProxy("http://x/").proxy_type, PROXY_TYPE_DIRECT);

  // Without a proxy switch the earlier reference stays where it is.
  app = earlier;
  Fill({});
  EXPECT_EQ(app, earlier);
}

TEST_F(EngineSettingsTest, ClientAppIsOneCountedObject) {
  CefRefPtr<CefApp> made = MakeClientApp(PROXY_TYPE_NAMED, "p:1");
  EXPECT_EQ(made->GetRefCt(), 1);
  CefRefPtr<CefProxyHandler> handler = made->GetProxyHandler();
  // The handler is the application object seen through another interface, so holding it raises the
  // same count from 1 to 2. Either reference therefore keeps the whole object alive.
  EXPECT_EQ(made->GetRefCt(), 2);
  // The two pointers have different types, so both are converted to their common base before they
  // are compared.
  EXPECT_EQ(static_cast<CefBase*>(handler.get()), static_cast<CefBase*>(made.get()));
}

TEST_F(EngineSettingsTest, ClientAppKeepsItsOwnCopyOfTheConfig) {
  CefString config("p:1");
  app = MakeClientApp(PROXY_TYPE_NAMED, config);
  // Changing the string after the object was made would alter the answer if the object only
  // referred to the caller's text.
  config = "changed";
  EXPECT_EQ(AskProxy("http://x/").proxy_list.ToString(), "p:1");
}

TEST_F(EngineSettingsTest, ProcessArgumentsComeFromThePlatform) {
  platform::fake::SetProcessArguments({"/opt/velk/launcher", "--locale=ka", "--proxy-type=direct"});
  // Without an argument, the parser takes the process arguments from the platform, the program's
  // path first.
  InitEngineCommandLine();
  ASSERT_TRUE(g_commandLine);
  FillEngineSettings(settings, app);
  EXPECT_EQ(Text(settings.locale), "ka");
  EXPECT_TRUE(app);

  // Parsing again replaces the earlier command line as a whole.
  CefRefPtr<CefCommandLine> earlier = g_commandLine;
  platform::fake::SetProcessArguments({"/opt/velk/launcher"});
  InitEngineCommandLine();
  EXPECT_NE(g_commandLine, earlier);
  // Only the local reference is left, so the global let go of the old command line instead of
  // adding the new switches to it.
  EXPECT_EQ(earlier->GetRefCt(), 1);
  EXPECT_FALSE(g_commandLine->HasSwitch("locale"));
  // The fake platform keeps its arguments after the test and TearDown clears only g_commandLine,
  // so they are emptied here.
  platform::fake::SetProcessArguments({});
}

}  // namespace
