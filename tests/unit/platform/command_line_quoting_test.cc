// The command line a Windows program is started with, against the quoting rules as text on every
// system and, under Wine, against the real parser (CommandLineToArgvW): each argument must come
// back exactly as it was given.

#include "platform/core/command_line_quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on
#endif

namespace {

struct QuotingCase {
  const char* name;
  std::vector<std::string> argv;
  // The command line after the program's quoted path.
  std::string expectedTail;
};

const std::vector<QuotingCase>& Cases() {
  static const std::vector<QuotingCase> cases = {
      {"plain", {"--url=https://game.example.com/play"}, " --url=https://game.example.com/play"},
      {"empty", {""}, " \"\""},
      {"empty between others", {"a", "", "b"}, " a \"\" b"},
      {"space", {"a b"}, " \"a b\""},
      {"tab", {"a\tb"}, " \"a\tb\""},
      {"line feed", {"a\nb"}, " \"a\nb\""},
      {"quote", {"say \"hi\""}, " \"say \\\"hi\\\"\""},
      {"quote alone", {"\""}, " \"\\\"\""},
      {"backslashes not before a quote stay single", {"C:\\a\\b"}, " C:\\a\\b"},
      {"backslashes before a quote are doubled", {"a\\\"b"}, " \"a\\\\\\\"b\""},
      {"trailing backslash in quotes is doubled", {"C:\\my dir\\"}, " \"C:\\my dir\\\\\""},
      {"trailing backslashes unquoted stay", {"C:\\dir\\\\"}, " C:\\dir\\\\"},
      {"address with & % and encoded quote",
       {"--url=https://game.example.com/play?a=1&b=%22x%22&c=100%"},
       " --url=https://game.example.com/play?a=1&b=%22x%22&c=100%"},
      {"address with raw quotes and spaces",
       {"--url=https://game.example.com/p?q=\"a b\"&r=\\\"s"},
       " \"--url=https://game.example.com/p?q=\\\"a b\\\"&r=\\\\\\\"s\""},
      {"non-ASCII",
       {"--url=https://game.example.com/登录?名=值", "é"},
       " --url=https://game.example.com/登录?名=值 é"},
      {"caret and shell characters are nothing special", {"a^b|c<d>e&f"}, " a^b|c<d>e&f"},
      {"several arguments",
       {"-x", "y z", "\\\\server\\share\\"},
       " -x \"y z\" \\\\server\\share\\"},
  };
  return cases;
}

constexpr const char* PROGRAM = "C:\\Program Files\\Game\\game\\cefsimple.exe";

std::vector<std::string> WithProgram(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

TEST(CommandLineQuotingTest, QuotesEachArgumentByWindowsRules) {
  for (const QuotingCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const auto line = platform::core::QuoteCommandLine(WithProgram(c.argv));
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, std::string("\"") + PROGRAM + "\"" + c.expectedTail);
  }
}

// The program's path is read by the first argument's own rules, which have no escapes: it is
// always quoted, and one that cannot be quoted is refused rather than passed wrongly.
TEST(CommandLineQuotingTest, RefusesWhatTheFirstArgumentCannotCarry) {
  EXPECT_FALSE(platform::core::QuoteCommandLine({}).has_value());
  EXPECT_FALSE(platform::core::QuoteCommandLine({""}).has_value());
  EXPECT_FALSE(platform::core::QuoteCommandLine({"C:\\a\"b.exe", "x"}).has_value());
  EXPECT_EQ(platform::core::QuoteCommandLine({"C:\\dir\\"}).value(), "\"C:\\dir\\\"");
}

#ifdef _WIN32
std::wstring Wide(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// The system's own parser gives back exactly the vector that was quoted.
TEST(CommandLineQuotingTest, CommandLineToArgvWGivesBackEachArgument) {
  for (const QuotingCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> argv = WithProgram(c.argv);
    const std::wstring line = Wide(platform::core::QuoteCommandLine(argv).value());
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    std::vector<std::wstring> got(parsed, parsed + count);
    LocalFree(parsed);
    std::vector<std::wstring> expected;
    for (const std::string& argument : argv) expected.push_back(Wide(argument));
    EXPECT_EQ(got, expected);
  }
}
#endif

}  // namespace
