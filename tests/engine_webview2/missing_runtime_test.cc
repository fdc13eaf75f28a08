// A machine without the WebView2 Runtime, for real: Wine has none, so the binding, with the SDK's
// WebView2Loader.dll beside it, must find it missing, say so in one line and start nothing.

#include <gtest/gtest.h>

#include <string>

#include "engine/webview2/engine_module.h"
#include "platform/platform.h"

namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(MissingRuntimeTest, InitializeFailsWithOneLineAndNothingRuns) {
  ASSERT_TRUE(platform::InitializePlatform());
  CefSettings settings;
  ::testing::internal::CaptureStderr();
  const bool started = engine_binding::Initialize(settings, nullptr);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(started);
  // One line of ours; Wine may add lines of its own to the same stream.
  EXPECT_EQ(Count(errors, "velk-launcher:"), 1u) << errors;
  EXPECT_EQ(Count(errors, "no WebView2 Runtime is installed"), 1u) << errors;
  // Nothing of the engine runs: no browser, no task.
  CefWindowInfo windowInfo;
  windowInfo.parent_window = 1;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(
      engine_binding::CreateBrowser(windowInfo, nullptr, "about:blank", CefBrowserSettings()));
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(engine_binding::CurrentlyOn(TID_UI));
}

}  // namespace
