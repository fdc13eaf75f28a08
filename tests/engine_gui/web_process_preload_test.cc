// What the web processes load ahead: the choice of the software OpenGL driver, and the web
// process extension loading what it is given, seen in a real web process's memory map; and the
// EGL vendors hidden from the launcher's own process.

#include "engine/webkit/web_process_preload.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/webkit/egl_vendor_hiding.h"
#include "engine/webkit/gobject_ptr.h"
#include "tests/engine_gui/test_support.h"
#include "tests/support/temp_folder.h"

namespace engine_webkit {
namespace {

namespace fs = std::filesystem;
using engine_gui::PumpUntil;
using test_support::TempFolder;

TEST(WebProcessPreloadTest, TheSoftwareDriverIsChosenOnlyWhenNothingElseWillBeLoaded) {
  TempFolder folder;
  const std::string driver = folder.path().string() + "/swrast_dri.so";
  std::ofstream(driver) << "driver";
  const std::string noGpu = folder.path().string() + "/dri-cards-only";
  fs::create_directory(noGpu);
  // The temporary stream creates an empty file and closes it at the end of the statement, so the
  // name exists before any case runs.
  std::ofstream(noGpu + "/card0");
  const std::string gpu = folder.path().string() + "/dri-with-render-node";
  fs::create_directory(gpu);
  std::ofstream(gpu + "/card0");
  std::ofstream(gpu + "/renderD128");

  struct Case {
    const char* what;
    std::string deviceFolder;
    std::string driverPath;
    const char* variable;  // set for the case, when not null
    bool chosen;
  };
  // Each refused case differs from the accepted "cards but no render node" case in one condition,
  // so a failure points at the check that broke.
  const Case cases[] = {
      {"no device folder at all", folder.path().string() + "/no-dri", driver, nullptr, true},
      {"cards but no render node", noGpu, driver, nullptr, true},
      {"a render node: a GPU driver will be loaded", gpu, driver, nullptr, false},
      {"no driver file", noGpu, folder.path().string() + "/missing_dri.so", nullptr, false},
      {"no driver named", noGpu, "", nullptr, false},
      {"the user's driver folder", noGpu, driver, "LIBGL_DRIVERS_PATH", false},
      {"the user's driver", noGpu, driver, "MESA_LOADER_DRIVER_OVERRIDE", false},
      {"the user's EGL vendor", noGpu, driver, "__EGL_VENDOR_LIBRARY_FILENAMES", false},
      {"the user's EGL vendor folders", noGpu, driver, "__EGL_VENDOR_LIBRARY_DIRS", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The variable is removed again after the check, or it would decide the cases that follow.
    if (c.variable != nullptr) setenv(c.variable, "/elsewhere", 1);
    EXPECT_EQ(SoftwareDriverToPreload(c.deviceFolder, c.driverPath), c.chosen ? c.driverPath : "");
    if (c.variable != nullptr) unsetenv(c.variable);
  }
}

// The web processes that descend from this process.
std::set<std::string> OurWebProcesses() {
  std::set<std::string> processes;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    // /proc also holds names such as "self" and "meminfo"; only all-digit names are processes.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process can exit during the scan or refuse to show its program. The error code turns that
    // into a skip, where the other overload would throw.
    std::error_code error;
    const fs::path program = fs::read_symlink(entry.path() / "exe", error);
    if (error || program.filename() != "WebKitWebProcess") continue;
    // Its chain of parents reaches this process.
    for (std::string up = pid; !up.empty() && up != "0" && up != "1";) {
      std::ifstream stat("/proc/" + up + "/stat");
      std::string line;
      std::getline(stat, line);
      // The program name in parentheses may itself hold spaces or ")", so parsing starts after the
      // last one. From "4321 (WebKitWebProces) S 4300 ..." the rest is "S 4300 ...", which gives
      // state "S" and parent "4300".
      const std::size_t close = line.rfind(')');
      // A process that has gone leaves the line empty, which ends the climb without counting it.
      if (close == std::string::npos) break;
      std::istringstream rest(line.substr(close + 2));
      std::string state;
      rest >> state >> up;
      // Any ancestor counts, not just the direct parent, since helper processes may stand in
      // between.
      if (up == std::to_string(getpid())) {
        processes.insert(pid);
        break;
      }
    }
  }
  return processes;
}

// The files mapped by the web process `pid`.
std::set<std::string> MappedFiles(const std::string& pid) {
  std::set<std::string> files;
  std::ifstream maps("/proc/" + pid + "/maps");
  for (std::string line; std::getline(maps, line);) {
    // The columns before the path hold no slash, so the first one starts the path. Anonymous
    // memory and entries such as "[heap]" have none and are skipped.
    const std::size_t slash = line.find('/');
    if (slash != std::string::npos) files.insert(line.substr(slash));
  }
  return files;
}

// Loads a page in a view of a context of its own, whose web process gets the extension with
// `library` to load ahead, and returns what the new web process has mapped with the page loaded.
std::set<std::string> LibrariesOfAWebProcessTold(const std::string& library) {
  // Taken before the view exists, so that web processes left from an earlier call are not mistaken
  // for the new one.
  const std::set<std::string> earlier = OurWebProcesses();
  auto context = GObjectPtr<WebKitWebContext>::Adopt(webkit_web_context_new());
  // This has to precede the view and its load, because a web process receives its extension
  // settings when it starts.
  PreloadInWebProcesses(context.get(), VELK_WEB_PROCESS_EXTENSION_FOLDER, library);
  GtkWidget* view = webkit_web_view_new_with_context(context.get());
  // A new widget has a floating reference; sinking it gives this function one of its own, which
  // keeps the view valid through the destroy call until the final unref.
  g_object_ref_sink(view);
  bool loaded = false;
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                   }),
                   &loaded);
  // The markup is passed directly and the address is only its base, so no server needs to listen
  // there.
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<p>page</p>", "http://127.0.0.1/");
  // A fatal assertion cannot be used in a function that returns a value, so a timeout is recorded
  // and the cleanup below still runs.
  EXPECT_TRUE(PumpUntil([&] { return loaded; }));
  std::set<std::string> libraries;
  int started = 0;
  // The maps are read while the view is alive, since its web process may exit once the view is
  // gone.
  for (const std::string& pid : OurWebProcesses()) {
    if (earlier.count(pid)) continue;
    ++started;
    libraries.merge(MappedFiles(pid));
  }
  EXPECT_EQ(started, 1) << "one web process for the view";
  // The handler holds the address of a local variable, so it is removed before that variable goes
  // out of scope.
  g_signal_handlers_disconnect_by_data(view, &loaded);
  gtk_widget_destroy(view);
  g_object_unref(view);
  return libraries;
}

TEST(WebProcessPreloadTest, TheExtensionLoadsWhatItIsGivenAheadAndNothingWhenGivenNothing) {
  // The lookups below compare whole strings, so this path and the extension's must be spelled as
  // the kernel lists them, with symbolic links resolved.
  const std::string probe = VELK_PRELOAD_PROBE_PATH;
  const std::string extension =
      std::string(VELK_WEB_PROCESS_EXTENSION_FOLDER) + "/" + VELK_WEB_PROCESS_EXTENSION_FILE;

  const std::set<std::string> told = LibrariesOfAWebProcessTold(probe);
  EXPECT_TRUE(told.count(extension)) << "the web process loaded the extension";
  EXPECT_TRUE(told.count(probe)) << "the extension loaded the library it was given";

  const std::set<std::string> untold = LibrariesOfAWebProcessTold("");
  // Finding the extension here shows that it did run, so the missing probe below is due to the
  // empty name.
  EXPECT_TRUE(untold.count(extension));
  EXPECT_FALSE(untold.count(probe)) << "nothing is loaded ahead when nothing is given";
}

}  // namespace
}  // namespace engine_webkit

namespace engine_webkit {
namespace {

// GLVND loads whatever library a JSON file in the named folder names, so only an empty folder
// of this user's, named by an absolute path, is ever used; the user's own choice of vendors
// stands. The web process's side takes back only what the launcher set.
TEST(EglVendorHidingTest, OnlyAnEmptyOwnFolderIsUsedAndOnlyTheLaunchersValueIsTakenBack) {
  TempFolder folder;
  const std::string empty = folder.path().string() + "/empty";
  fs::create_directory(empty);
  fs::permissions(empty, fs::perms::owner_all);
  const std::string holding = folder.path().string() + "/holding";
  fs::create_directory(holding);
  std::ofstream(holding + "/10_vendor.json") << "{}";
  const std::string shared = folder.path().string() + "/shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::owner_all | fs::perms::group_write | fs::perms::others_all);
  struct Case {
    const char* what;
    std::string folder;
    const char* given;  // a variable the environment already has, when not null
    bool hidden;
  };
  const Case cases[] = {
      {"an empty folder of this user's", empty, nullptr, true},
      {"a folder holding a vendor file", holding, nullptr, false},
      {"a folder that others may write", shared, nullptr, false},
      {"a relative path", "empty", nullptr, false},
      {"no folder there", folder.path().string() + "/missing", nullptr, false},
      {"the user's vendor folders", empty, "__EGL_VENDOR_LIBRARY_DIRS", false},
      {"the user's vendor files", empty, "__EGL_VENDOR_LIBRARY_FILENAMES", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.given != nullptr) setenv(c.given, "/users/choice", 1);
    EXPECT_EQ(HideEglVendors(c.folder.c_str()), c.hidden);
    const char* dirs = std::getenv(EGL_VENDOR_DIRS_VARIABLE);
    if (c.hidden) {
      ASSERT_NE(dirs, nullptr);
      EXPECT_EQ(std::string(dirs), c.folder);
      ASSERT_NE(std::getenv(HIDDEN_EGL_VENDORS_VARIABLE), nullptr);
      // As in a web process: both go.
      RestoreEglVendors();
      EXPECT_EQ(std::getenv(EGL_VENDOR_DIRS_VARIABLE), nullptr);
      EXPECT_EQ(std::getenv(HIDDEN_EGL_VENDORS_VARIABLE), nullptr);
    } else {
      EXPECT_EQ(std::getenv(HIDDEN_EGL_VENDORS_VARIABLE), nullptr);
      if (c.given == nullptr) {
        EXPECT_EQ(dirs, nullptr);
      }
    }
    if (c.given != nullptr) {
      EXPECT_STREQ(std::getenv(c.given), "/users/choice") << "the user's value is untouched";
      unsetenv(c.given);
    }
  }
  // A web process whose vendor folders were changed after the launcher set them keeps that
  // value, and loses only the mark.
  setenv(HIDDEN_EGL_VENDORS_VARIABLE, empty.c_str(), 1);
  setenv(EGL_VENDOR_DIRS_VARIABLE, "/users/choice", 1);
  RestoreEglVendors();
  EXPECT_STREQ(std::getenv(EGL_VENDOR_DIRS_VARIABLE), "/users/choice");
  EXPECT_EQ(std::getenv(HIDDEN_EGL_VENDORS_VARIABLE), nullptr);
  unsetenv(EGL_VENDOR_DIRS_VARIABLE);
}

}  // namespace
}  // namespace engine_webkit
