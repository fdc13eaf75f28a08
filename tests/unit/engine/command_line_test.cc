/*
 * Pins down how a command line object reads an argument vector: which arguments count as switches,
 * which value each lookup returns, and what a second parse does to the result of the first. The
 * parameterised test parses every table row into a fresh object and compares HasSwitch and
 * GetSwitchValue with the row. Because a fresh object cannot show whether state is carried over,
 * the last test parses twice into the same one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cef_command_line.h"

namespace {

struct SwitchExample {
  // Becomes the last part of the test's name through the lambda below, so it must be unique in the
  // table and hold only characters that GoogleTest accepts in a name.
  const char* label;
  std::vector<std::string> argv;
  const char* name;
  // Checked apart from the value because a switch without a value and a missing switch both read
  // as an empty string.
  bool present;
  const char* value;
};

class CommandLineSyntaxTest : public testing::TestWithParam<SwitchExample> {};

TEST_P(CommandLineSyntaxTest, FindsSwitchesAsDocumented) {
  const SwitchExample& example = GetParam();
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  commandLine->InitFromArgv(example.argv);
  EXPECT_EQ(commandLine->HasSwitch(example.name), example.present);
  EXPECT_EQ(commandLine->GetSwitchValue(example.name).ToString(), example.value);
}

// A value starts after the first equals sign, so --proxy-config=a=b=c gives a=b=c. The first
// element is taken as the program even when it looks like a switch, and a bare -- ends the
// switches: in BeforeDoubleDash the result stays ka although --locale=en follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineSyntaxTest,
    testing::Values(
        SwitchExample{"Flag", {"launcher", "--locale"}, "locale", true, ""},
        SwitchExample{"Value", {"launcher", "--locale=ka"}, "locale", true, "ka"},
        SwitchExample{"EmptyValue", {"launcher", "--locale="}, "locale", true, ""},
        SwitchExample{
            "ValueWithEquals", {"launcher", "--proxy-config=a=b=c"}, "proxy-config", true, "a=b=c"},
        SwitchExample{"ValueWithBlanks",
                      {"launcher", "--user-agent=Velk 1.0 (x)"},
                      "user-agent",
                      true,
                      "Velk 1.0 (x)"},
        SwitchExample{"ProgramIsNeverASwitch", {"--locale=ka"}, "locale", false, ""},
        SwitchExample{
            "ArgumentsAreSkipped", {"launcher", "page.html", "--locale=ka"}, "locale", true, "ka"},
        SwitchExample{"SingleDashIsAnArgument", {"launcher", "-locale=ka"}, "locale", false, ""},
        SwitchExample{"SlashIsAnArgument", {"launcher", "/locale=ka"}, "locale", false, ""},
        SwitchExample{
            "NothingAfterDoubleDash", {"launcher", "--", "--locale=ka"}, "locale", false, ""},
        SwitchExample{"BeforeDoubleDash",
                      {"launcher", "--locale=ka", "--", "--locale=en"},
                      "locale",
                      true,
                      "ka"},
        SwitchExample{"NamesAreCaseSensitive", {"launcher", "--Locale=ka"}, "locale", false, ""},
        SwitchExample{
            "LastValueWins", {"launcher", "--locale=ka", "--locale=en"}, "locale", true, "en"},
        SwitchExample{
            "LastWithoutValueWins", {"launcher", "--locale=ka", "--locale"}, "locale", true, ""},
        SwitchExample{"NoNameIsNoSwitch", {"launcher", "--=ka"}, "", false, ""},
        SwitchExample{"NonAsciiValue",
                      {"launcher", "--locale=Грузия 日本 🎮"},
                      "locale",
                      true,
                      "Грузия 日本 🎮"},
        SwitchExample{
            "InvalidUtf8Value", {"launcher", "--locale=a\xFFz"}, "locale", true, "a\uFFFDz"},
        SwitchExample{"EmptyArgv", {}, "locale", false, ""}),
    [](const testing::TestParamInfo<SwitchExample>& info) { return info.param.label; });

TEST(CommandLineTest, InitReplacesEarlierSwitches) {
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  commandLine->InitFromArgv({"launcher", "--locale=ka", "--log-file=x"});
  // The second vector has no --log-file, so finding that switch afterwards would mean the two
  // parses were merged.
  commandLine->InitFromArgv({"launcher", "--locale=en"});
  EXPECT_EQ(commandLine->GetSwitchValue("locale").ToString(), "en");
  EXPECT_FALSE(commandLine->HasSwitch("log-file"));
}

}  // namespace
