// Where the engine cache goes: beside the executable in a portable folder of the player's own,
// else below the user's cache folder, else nowhere; an installed launcher never tries its own
// folder, even for root. Run through the host's start, on the fake desktop with the fake engine,
// so the path checked is the one the engine is really given.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/launcher_globals.h"
#include "host/browser_host.h"
#include "host/engine_cache_folder.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/temp_folder.h"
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

  // Starts the host as the launcher would in `c`'s folders and checks the cache the engine got.
  void ExpectCache(const CacheCase& c) {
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
};

TEST_P(EngineCacheTest, StartsTheEngineWithTheFirstWritableCache) {
  ExpectCache(GetParam());
}

// The package's marker makes an installation of any folder, such as a package unpacked below
// another root; the same folder without it is portable. The folders are real, since the marker
// is a real file.
TEST_F(EngineCacheTest, AFolderWithoutTheInstallMarkerIsPortable) {
  const test_support::TempFolder folder;
  const std::string portable = folder.path().string();
  ExpectCache({"Portable",
               portable,
               "/home/player/.cache",
               {},
               {},
               portable + "/cef/cache",
               {portable + "/cef/cache"}});
}

TEST_F(EngineCacheTest, TheInstallMarkerKeepsTheCacheOutOfAnyFolder) {
  const test_support::TempFolder folder;
  const std::string installed = folder.path().string();
  std::ofstream(installed + SYSTEM_INSTALL_MARKER) << "installed\n";
  ExpectCache({"Marked",
               installed,
               "/home/player/.cache",
               {},
               {},
               "/home/player/.cache/velk-launcher/cef/cache",
               {"/home/player/.cache/velk-launcher/cef/cache"}});
}

TEST(SystemInstall, IsDecidedByThePrefixOrTheMarker) {
  struct Folder {
    const char* path;
    bool installed;
  };
  const Folder folders[] = {
      {"/usr/lib/velk-launcher", true},
      {"/usr/local/games/velk", true},
      {"/opt/velk", true},
      {"/usr", true},
      {"/usr2/velk", false},
      {"/optional/velk", false},
      {"/home/player/velk", false},
      {"/srv/usr/velk", false},
      {"", false},
  };
  for (const Folder& folder : folders) {
    EXPECT_EQ(IsSystemInstall(folder.path), folder.installed) << folder.path;
  }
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
        // An installed launcher never tries its own folder, so a writable one (root's, say) is
        // left alone too.
        CacheCase{"InstalledUnderUsr",
                  "/usr/lib/velk-launcher",
                  "/home/player/.cache",
                  {"/usr"},
                  {},
                  "/home/player/.cache/velk-launcher/cef/cache",
                  {"/home/player/.cache/velk-launcher/cef/cache"}},
        CacheCase{"RootRunsAnInstalledLauncher",
                  "/usr/lib/velk-launcher",
                  "/root/.cache",
                  {},
                  {},
                  "/root/.cache/velk-launcher/cef/cache",
                  {"/root/.cache/velk-launcher/cef/cache"}},
        CacheCase{"InstalledUnderOpt",
                  "/opt/velk",
                  "/home/player/.cache",
                  {},
                  {},
                  "/home/player/.cache/velk-launcher/cef/cache",
                  {"/home/player/.cache/velk-launcher/cef/cache"}},
        // An old cache folder that is no longer writable is as good as none.
        CacheCase{"UnwritableCacheBesideTheExecutable",
                  "/home/player/velk",
                  "/home/player/.cache",
                  {"/home/player/velk/cef/cache"},
                  {},
                  "/home/player/.cache/velk-launcher/cef/cache",
                  {"/home/player/velk/cef/cache", "/home/player/.cache/velk-launcher/cef/cache"}},
        CacheCase{"CacheSwitchIsIgnoredInTheFallback",
                  "/usr/lib/velk-launcher",
                  "/home/player/.cache",
                  {"/usr"},
                  {"--cache-path=/tmp/elsewhere"},
                  "/home/player/.cache/velk-launcher/cef/cache",
                  {"/home/player/.cache/velk-launcher/cef/cache"}},
        // Without a known executable folder, "/cef/cache" at the root is never tried.
        CacheCase{"UnknownExecutableFolder",
                  "",
                  "/home/player/.cache",
                  {},
                  {},
                  "/home/player/.cache/velk-launcher/cef/cache",
                  {"/home/player/.cache/velk-launcher/cef/cache"}},
        // Without a user cache folder an installed launcher keeps nothing, rather than write
        // below its own folder.
        CacheCase{"NoUserCacheFolder", "/usr/lib/velk-launcher", "", {}, {}, "", {}},
        CacheCase{"NothingWritable",
                  "/home/player/velk",
                  "/home/player/.cache",
                  {"/home/player"},
                  {},
                  "",
                  {"/home/player/velk/cef/cache", "/home/player/.cache/velk-launcher/cef/cache"}}),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

}  // namespace
