// A later start of the same identity brings the running launcher's window forward, under Wine on
// an X server of the test's own: a minimised window of the backend's is restored, shown and
// given the foreground, and the later start ends without a window of its own.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"
#include "tests/windows/child_process.h"

namespace {

using namespace std::chrono_literals;
using windows_test::ChildProcess;

// Waits until the file holds `text`, at most `limit`.
bool WaitForText(const std::filesystem::path& file, const std::string& text,
                 std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (windows_test::ReadFileText(file).value_or("").find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(InstanceWindowTest, LaterStartRestoresRaisesAndFocusesTheWindow) {
  test_support::TempFolder scratch;
  const std::wstring probe = windows_test::BuildProgram(VELK_PROBE);
  const std::wstring identity =
      L"org.velkaran.Launcher.U" + std::to_wstring(GetCurrentProcessId()) + L".DWindow";
  const auto state = scratch.path() / "first";
  ChildProcess first(probe, {L"window", identity, L"30", state.wstring()},
                     scratch.path() / "first.err");
  ASSERT_TRUE(WaitForText(state, "ready", 30s))
      << windows_test::ReadFileText(scratch.path() / "first.err").value_or("");
  ASSERT_TRUE(WaitForText(state, "iconic=1", 10s))
      << windows_test::ReadFileText(state).value_or("");

  ChildProcess later(probe, {L"instance", identity, L"0", (scratch.path() / "later").wstring()},
                     scratch.path() / "later.err");
  EXPECT_EQ(later.Wait(20s), std::optional<DWORD>(10))
      << windows_test::ReadFileText(scratch.path() / "later.err").value_or("");
  EXPECT_TRUE(WaitForText(state, "iconic=0 visible=1 foreground=1", 10s))
      << windows_test::ReadFileText(state).value_or("");
}

}  // namespace
