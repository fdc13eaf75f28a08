// Web addresses through ShellExecuteW under Wine, in a prefix of this test's own whose handler of
// http and https is the recorder: the address reaches it as one argument, and nothing but http
// and https is handed to the shell.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"
#include "tests/support/temp_folder.h"
#include "tests/windows/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ShellOpenTest : public ::testing::Test {
 protected:
  void TearDown() override { windows_test::SetVariable(L"VELK_RECORD_ARGV", nullptr); }
  // Where the recorder writes what the next open gives it.
  fs::path Expect() {
    const fs::path file = scratch.path() / ("argv" + std::to_string(++runs));
    const std::wstring name = file.wstring();
    windows_test::SetVariable(L"VELK_RECORD_ARGV", &name);
    return file;
  }
  test_support::TempFolder scratch;
  int runs = 0;
};

TEST_F(ShellOpenTest, WebAddressReachesTheHandlerAsOneArgument) {
  struct Case {
    const char* given;
    const char* received;
  };
  const Case cases[] = {
      {"https://www.example.com/", "https://www.example.com/"},
      {"HTTP://www.example.com/a?b=1&c=%22d%22#e", "HTTP://www.example.com/a?b=1&c=%22d%22#e"},
      {"https://www.example.com/中文?名=值", "https://www.example.com/中文?名=值"},
      // A quote would close the handler's "%1" and start arguments of the address's own.
      {"https://www.example.com/?q=\" --evil \"x",
       "https://www.example.com/?q=%22%20--evil%20%22x"},
      {"https://www.example.com/a b\tc", "https://www.example.com/a%20b%09c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const fs::path file = Expect();
    ASSERT_TRUE(platform::ShellOpen(c.given));
    const auto recorded = windows_test::WaitForFile(file, 30s);
    ASSERT_TRUE(recorded.has_value()) << "the handler was not started";
    const std::vector<std::string> argv = windows_test::SplitAtZeros(*recorded);
    ASSERT_EQ(argv.size(), 2u) << *recorded;
    EXPECT_EQ(argv[1], c.received);
  }
}

TEST_F(ShellOpenTest, RefusesEverySchemeButHttpAndHttps) {
  const char* refused[] = {
      "file:///C:/windows/system32/notepad.exe",
      "C:\\windows\\system32\\notepad.exe",
      "mailto:someone@example.com",
      "ms-settings:",
      "javascript:alert(1)",
      "httpx://www.example.com/",
      "http:www.example.com",
      "",
  };
  const fs::path file = Expect();
  for (const char* address : refused) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(platform::ShellOpen(address));
  }
  Sleep(1000);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
