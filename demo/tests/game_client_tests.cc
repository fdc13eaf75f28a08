// Tests of the real demo game client: a GTK window with a WebKitGTK view on a private X server,
// showing pages of the real demo-server.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "demo/tests/child_process.h"
#include "demo/tests/server_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x11_windows.h"

namespace demo::testing {
namespace {

using test_support::TempFolder;

using namespace std::chrono_literals;

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Waits until the file at `path` holds `text`, for up to `timeout`.
bool WaitForText(const std::filesystem::path& path, const std::string& text,
                 std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (ReadWholeFile(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class GameClientTest : public ::testing::Test {
 protected:
  GameClientTest() : server_({"--log", (temp_.path() / "requests.log").string()}) {}

  std::string GamePageAddress() const {
    return "http://127.0.0.1:" + std::to_string(server_.Port()) +
           "/velk-comm-new/index.html?token=0a1b2c&account=demo";
  }

  // Starts the game client on the private display with `arguments` and the variables `env`.
  // An arguments file or timer that the test runner itself was given is cleared first.
  std::unique_ptr<ChildProcess> StartClient(const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& env) {
    std::vector<std::string> argv = {DEMO_GAME_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables = {"DISPLAY=" + Display(),
                                          "VELK_GAME_ARGS_FILE=", "VELK_GAME_EXIT_AFTER_MS="};
    variables.insert(variables.end(), env.begin(), env.end());
    return std::make_unique<ChildProcess>(argv, variables);
  }

  // The display of the session that the test harness started.
  static std::string Display() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr ? display : "";
  }

  TempFolder temp_;
  ServerProcess server_;
};

TEST_F(GameClientTest, ReportsItsArgumentsAndExitsWhenAsked) {
  const std::filesystem::path argsFile = temp_.path() / "args.txt";
  std::ofstream(argsFile) << "ARG 1 from an earlier run\n";
  const std::string url = "--url=" + GamePageAddress();
  auto client =
      StartClient({url, "two words", "--third"},
                  {"VELK_GAME_ARGS_FILE=" + argsFile.string(), "VELK_GAME_EXIT_AFTER_MS=300"});

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(client->Wait(30s), std::optional<int>(0)) << client->Stderr();
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  const std::string lines = "ARG 1 " + url + "\nARG 2 two words\nARG 3 --third\n";
  EXPECT_EQ(client->Stdout(), lines);
  EXPECT_EQ(ReadWholeFile(argsFile), "ARG 1 from an earlier run\n" + lines);
}

TEST_F(GameClientTest, ShowsThePageInItsWindowAndExitsWhenTheWindowIsClosed) {
  // A malformed timer is reported and ignored, so only closing the window ends the client.
  auto client = StartClient({"--url=" + GamePageAddress()}, {"VELK_GAME_EXIT_AFTER_MS=soon"});

  const std::filesystem::path log = temp_.path() / "requests.log";
  EXPECT_TRUE(
      WaitForText(log, "GET\t/velk-comm-new/index.html?token=***&account=demo\tMozilla/", 30s))
      << ReadWholeFile(log) << client->Stderr();
  EXPECT_NE(ReadWholeFile(log).find("AppleWebKit"), std::string::npos);

  const std::unique_ptr<::Display, decltype(&XCloseDisplay)> x11(XOpenDisplay(Display().c_str()),
                                                                 XCloseDisplay);
  ASSERT_NE(x11, nullptr) << "cannot open X display " << Display();
  const std::optional<::Window> window =
      test_support::WaitForWindowTitled(x11.get(), "Velkaran", 30s);
  ASSERT_TRUE(window.has_value());
  const test_support::Geometry geometry = test_support::WindowGeometry(x11.get(), *window);
  EXPECT_EQ(std::make_pair(geometry.width, geometry.height), std::make_pair(800, 500));
  EXPECT_FALSE(client->Wait(0ms).has_value());
  EXPECT_NE(client->Stderr().find("ignoring VELK_GAME_EXIT_AFTER_MS=soon"), std::string::npos);

  test_support::RequestClose(x11.get(), *window);
  EXPECT_EQ(client->Wait(30s), std::optional<int>(0)) << client->Stderr();
}

TEST_F(GameClientTest, WithoutAnAddressItStillRunsAndSaysWhy) {
  auto client = StartClient({}, {"VELK_GAME_EXIT_AFTER_MS=200"});
  EXPECT_EQ(client->Wait(30s), std::optional<int>(0));
  EXPECT_EQ(client->Stdout(), "");
  EXPECT_NE(client->Stderr().find("no --url=<address> given"), std::string::npos);
}

}  // namespace
}  // namespace demo::testing
