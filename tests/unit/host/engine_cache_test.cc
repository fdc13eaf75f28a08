// Where the engine cache goes: beside the executable in a folder of the player's own, else below
// the user's cache folder, else nowhere. Run through the host's start, on the fake desktop with
// the fake engine, so the path checked is the one the engine is really given.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/browser_host.h"
#include "launcher/launcher_globals.h"
#include "platform/fake/fake_platform.h"
#include "tests/unit/fake_engine/fake_engine.h"

namespace {
using namespace platform;

LRESULT OwnerProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

struct CacheCase {
  const char* name;
  std::string executableDirectory;
  std::string userCacheFolder;
  std::vector<std::string> readOnlyFolders;
  std::vector<std::string> arguments;
  // The cache path the engine is started with; empty means nothing on disk.
  std::string expectedCache;
  // Every folder the launcher tried to make, in order.
  std::vector<std::string> expectedRequests;
};

class EngineCacheTest : public ::testing::TestWithParam<CacheCase> {
 protected:
  void SetUp() override {
    fake::Reset();
    fake_engine::Reset();
    g_skinWidth = 1000;
    g_skinHeight = 600;
    g_hostWindow = NO_WINDOW;
    g_appHandler = nullptr;
    WindowClass owner;
    owner.name = "VELK";
    owner.procedure = OwnerProc;
    RegisterWindowClass(owner);
    g_mainWindow = CreateTopLevelWindow("VELK", "Velkaran", 0, 140, 100, 1000, 600, NO_WINDOW);
  }
};

TEST_P(EngineCacheTest, StartsTheEngineWithTheFirstWritableCache) {
  const CacheCase& c = GetParam();
  fake::SetExecutableDirectory(c.executableDirectory);
  fake::SetUserCacheFolder(c.userCacheFolder);
  fake::SetReadOnlyFolders(c.readOnlyFolders);
  std::vector<std::string> arguments = c.arguments;
  arguments.insert(arguments.begin(), c.executableDirectory + "/velk-launcher");
  fake::SetProcessArguments(arguments);

  ::testing::internal::CaptureStderr();
  CreateBrowserHost(g_mainWindow);
  StartBrowser();
  const std::string errors = ::testing::internal::GetCapturedStderr();

  ASSERT_EQ(fake_engine::InitializeCalls(), 1);
  EXPECT_EQ(CefString(&fake_engine::LastSettings().cache_path).ToString(), c.expectedCache);
  EXPECT_EQ(fake::PrivateFolderRequests(), c.expectedRequests);
  // Only a run without any cache on disk is worth a line to the developer.
  EXPECT_EQ(errors.find("nothing is kept on disk") != std::string::npos, c.expectedCache.empty())
      << errors;
  EXPECT_NE(g_hostWindow, NO_WINDOW) << "the launcher runs whatever became of the cache";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, EngineCacheTest,
    ::testing::Values(
        CacheCase{"PortableFolder",
                  "/home/player/velk",
                  "/home/player/.cache",
                  {},
                  {},
                  "/home/player/velk/cef/cache",
                  {"/home/player/velk/cef/cache"}},
        CacheCase{
            "InstalledUnderUsr",
            "/usr/lib/velk-launcher",
            "/home/player/.cache",
            {"/usr"},
            {},
            "/home/player/.cache/velk-launcher/cef/cache",
            {"/usr/lib/velk-launcher/cef/cache", "/home/player/.cache/velk-launcher/cef/cache"}},
        // An old cache folder that is no longer writable is as good as none.
        CacheCase{"UnwritableCacheBesideTheExecutable",
                  "/home/player/velk",
                  "/home/player/.cache",
                  {"/home/player/velk/cef/cache"},
                  {},
                  "/home/player/.cache/velk-launcher/cef/cache",
                  {"/home/player/velk/cef/cache", "/home/player/.cache/velk-launcher/cef/cache"}},
        CacheCase{
            "CacheSwitchIsIgnoredInTheFallback",
            "/usr/lib/velk-launcher",
            "/home/player/.cache",
            {"/usr"},
            {"--cache-path=/tmp/elsewhere"},
            "/home/player/.cache/velk-launcher/cef/cache",
            {"/usr/lib/velk-launcher/cef/cache", "/home/player/.cache/velk-launcher/cef/cache"}},
        // Without a known executable folder, "/cef/cache" at the root is never tried.
        CacheCase{"UnknownExecutableFolder",
                  "",
                  "/home/player/.cache",
                  {},
                  {},
                  "/home/player/.cache/velk-launcher/cef/cache",
                  {"/home/player/.cache/velk-launcher/cef/cache"}},
        CacheCase{"NoUserCacheFolder",
                  "/usr/lib/velk-launcher",
                  "",
                  {"/usr"},
                  {},
                  "",
                  {"/usr/lib/velk-launcher/cef/cache"}},
        CacheCase{
            "NothingWritable",
            "/usr/lib/velk-launcher",
            "/home/player/.cache",
            {"/usr", "/home/player/.cache"},
            {},
            "",
            {"/usr/lib/velk-launcher/cef/cache", "/home/player/.cache/velk-launcher/cef/cache"}}),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

}  // namespace
