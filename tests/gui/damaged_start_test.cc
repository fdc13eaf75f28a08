// A start on a damaged desktop or install: a session bus that never answers, the launcher's bus
// name held by another program, an engine module or web process extension cut short or replaced
// by a FIFO, and an engine whose loading never ends. Each time the real launcher shows its skin,
// its buttons work, and standard error says what was wrong in one line.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "artwork/skin_layout.h"
#include "launcher/instance_identity.h"
#include "platform/image.h"
#include "tests/gui/launcher_process.h"
#include "tests/gui/launcher_session.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"
#include "tests/support/x11_probe.h"

namespace gui {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::WaitUntil;

constexpr int MINIMISE_X = artwork::MINIMIZE_LEFT + artwork::GLYPH_SIZE / 2;
constexpr int CLOSE_X = artwork::CLOSE_LEFT + artwork::GLYPH_SIZE / 2;
constexpr int GLYPH_Y = artwork::GLYPH_TOP + artwork::GLYPH_SIZE / 2;
// A point of the background, left of the browser area and below the buttons, that no other image
// covers.
constexpr int PLAIN_X = 200, PLAIN_Y = 400;
constexpr const char* MODULE_FILE = "velk-engine-webkit.so";

// How often `needle` occurs in `text`.
std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

void Truncate(const std::string& path, std::uintmax_t size) {
  ASSERT_TRUE(fs::exists(path)) << path;
  ASSERT_GT(fs::file_size(path), size) << path;
  fs::resize_file(path, size);
}

void ReplaceWithFifo(const std::string& path) {
  fs::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0755), 0) << path;
}

// A session bus that accepts every connection and never says a word: GDBus's handshake then waits
// for its answer.
class SilentBus {
 public:
  SilentBus() {
    path = folder.path().string() + "/bus";
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener, 16), 0);
    acceptor = std::thread([this] {
      for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0 || stopping) {
          if (connection >= 0) close(connection);
          return;
        }
        held.push_back(connection);
      }
    });
  }
  ~SilentBus() {
    stopping = true;
    shutdown(listener, SHUT_RDWR);
    acceptor.join();
    close(listener);
    for (const int connection : held) close(connection);
  }
  std::string Address() const { return "unix:path=" + path; }
  std::size_t Connections() const { return held.size(); }

 private:
  test_support::TempFolder folder;
  std::string path;
  int listener = -1;
  std::atomic<bool> stopping{false};
  std::vector<int> held;
  std::thread acceptor;
};

class DamagedStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    background = platform::LoadImageFile(std::string(VELK_ARTWORK_DIR) + "/" +
                                         artwork::SKIN_IMAGE_FILES[artwork::SKIN_BACKGROUND]);
    ASSERT_GT(background.width, PLAIN_X);
    ASSERT_EQ(
        background.pixels[static_cast<std::size_t>(PLAIN_Y) * background.width + PLAIN_X] >> 24,
        0xFFu)
        << "the background is not opaque there";
    pages.SetPage(LOGIN_PATH, ColouredPage("#306090"));
  }

  Deployment Base() const {
    Deployment deployment;
    deployment.deploymentFile = DeploymentFor(pages.HostPort());
    return deployment;
  }

  // Waits for the skin's window and its first frame; its origin on the screen.
  std::optional<Geometry> WaitForSkin(LauncherProcess& launcher, std::chrono::milliseconds wait) {
    const auto window = x11.WaitForWindow("VELK", wait);
    if (!window) return std::nullopt;
    const Geometry origin = x11.GetGeometry(*window);
    // A point of the background that nothing else covers shows its pixel once the frame is
    // drawn.
    if (!WaitUntil([&] { return Shows(origin, PLAIN_X, PLAIN_Y, SkinPixel(PLAIN_X, PLAIN_Y)); },
                   5s)) {
      ADD_FAILURE() << "the skin never showed; stderr: " << launcher.ReadStderr();
    }
    return origin;
  }

  // The background's pixel at a skin point where it is opaque, as the screen shows it.
  Rgb SkinPixel(int x, int y) const {
    const std::uint32_t pixel =
        background
            .pixels[static_cast<std::size_t>(y) * background.width + static_cast<std::size_t>(x)];
    return Rgb{static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
               static_cast<int>(pixel & 0xFF)};
  }
  bool Shows(const Geometry& origin, int x, int y, const Rgb& colour) {
    return SameColour(x11.PixelAt(origin.x + x, origin.y + y), colour);
  }
  // The centre of the browser area shows the skin beneath: no browser is there.
  bool AreaShowsTheSkin(const Geometry& origin) {
    constexpr int X = AREA_LEFT + AREA_WIDTH / 2, Y = AREA_TOP + AREA_HEIGHT / 2;
    return Shows(origin, X, Y, SkinPixel(X, Y));
  }
  bool AreaShowsThePage(const Geometry& origin) {
    return Shows(origin, AREA_LEFT + AREA_WIDTH / 2, AREA_TOP + AREA_HEIGHT / 2,
                 Rgb{0x30, 0x60, 0x90});
  }

  // The minimise button takes a press and a release: the skin's window goes.
  void ExpectMinimiseWorks(LauncherProcess& launcher, const Geometry& origin) {
    x11.Click(origin.x + MINIMISE_X, origin.y + GLYPH_Y);
    EXPECT_TRUE(x11.WaitForNoWindow("VELK", 5s)) << "stderr: " << launcher.ReadStderr();
  }

  platform::Image background;
  X11Probe x11;
  test_support::ScriptedServer pages;
};

// GDBus waits for a bus's handshake without a limit; the launcher waits about two seconds and
// runs alone.
TEST_F(DamagedStartTest, ASessionBusThatNeverAnswersHoldsTheStartAboutTwoSeconds) {
  SilentBus bus;
  Deployment deployment = Base();
  deployment.environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address()};
  const auto started = std::chrono::steady_clock::now();
  LauncherProcess launcher(deployment);
  const auto origin = WaitForSkin(launcher, 15s);
  ASSERT_TRUE(origin.has_value()) << "no skin; stderr: " << launcher.ReadStderr();
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(bus.Connections(), 1u) << "the launcher never tried the bus";
  EXPECT_GE(took, 1900ms);
  EXPECT_LT(took, 10s);
  // Nothing later waits on that bus either: the browser shows the page.
  EXPECT_TRUE(WaitUntil([&] { return AreaShowsThePage(*origin); }, 30s))
      << "the page never showed; stderr: " << launcher.ReadStderr();
  const std::string errors = launcher.ReadStderr();
  EXPECT_EQ(Count(errors, "the session bus does not answer"), 1u) << errors;
  ExpectMinimiseWorks(launcher, *origin);
}

// Another program that holds the launcher's name on the bus and answers there as any GIO
// application does (GApplication's own interfaces), on a thread of its own.
class SquattingApplication {
 public:
  SquattingApplication() {
    thread = std::thread([this] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [this] { return !name.empty() || stopping; });
      }
      GApplication* application = nullptr;
      if (!stopping) {
        application = g_application_new(name.c_str(), G_APPLICATION_DEFAULT_FLAGS);
        GError* error = nullptr;
        const bool registered = g_application_register(application, nullptr, &error) &&
                                !g_application_get_is_remote(application);
        g_clear_error(&error);
        std::lock_guard<std::mutex> lock(mutex);
        held = registered;
        claimed = true;
        ready.notify_all();
      }
      while (!stopping) {
        g_main_context_iteration(context, FALSE);
        std::this_thread::sleep_for(5ms);
      }
      if (application != nullptr) g_object_unref(application);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
  }
  ~SquattingApplication() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
      ready.notify_all();
    }
    thread.join();
  }
  // Takes `identity` on the bus; true once it holds it.
  bool Claim(const std::string& identity) {
    std::unique_lock<std::mutex> lock(mutex);
    name = identity;
    ready.notify_all();
    ready.wait(lock, [this] { return claimed; });
    return held;
  }

 private:
  std::mutex mutex;
  std::condition_variable ready;
  std::string name;
  bool claimed = false;
  bool held = false;
  std::atomic<bool> stopping{false};
  std::thread thread;
};

// Another program holds the launcher's name: the start says so and runs a launcher of its own,
// without handing itself to that program, which used to take the start and leave the player
// with nothing shown and an exit code of 0.
TEST_F(DamagedStartTest, ANameHeldByAnotherProgramGetsALineAndALauncherOfItsOwn) {
  SquattingApplication squatter;
  Deployment deployment = Base();
  deployment.prepare = [&squatter](const std::string& folder) {
    const std::string name =
        MakeInstanceIdentity(static_cast<std::uint32_t>(getuid()), fs::canonical(folder).string());
    ASSERT_TRUE(squatter.Claim(name)) << "the test could not take " << name;
  };
  LauncherProcess launcher(deployment);
  const auto origin = WaitForSkin(launcher, 15s);
  ASSERT_TRUE(origin.has_value()) << "no skin; exit " << launcher.WaitForExit(1s).value_or(-1)
                                  << "; stderr: " << launcher.ReadStderr();
  const std::string errors = launcher.ReadStderr();
  EXPECT_EQ(Count(errors, "is held by another program"), 1u) << errors;
  EXPECT_NE(errors.find("(process " + std::to_string(getpid()) + ", "), std::string::npos)
      << "the line names the holder: " << errors;
  EXPECT_EQ(Count(errors, "session bus"), 1u) << errors;
  ExpectMinimiseWorks(launcher, *origin);
}

struct ModuleCase {
  const char* name;
  const char* line;
  std::function<void(const std::string& folder)> damage;
  friend void PrintTo(const ModuleCase& c, std::ostream* out) { *out << c.name; }
};

class DamagedModuleTest : public DamagedStartTest,
                          public ::testing::WithParamInterface<ModuleCase> {};

// A module cut short ended the launcher with SIGBUS inside dlopen, and a FIFO held it for ever;
// each is now a missing module: the skin without a browser.
TEST_P(DamagedModuleTest, IsAMissingModuleWithOneLine) {
  Deployment deployment = Base();
  deployment.prepare = GetParam().damage;
  LauncherProcess launcher(deployment);
  const auto origin = WaitForSkin(launcher, 15s);
  ASSERT_TRUE(origin.has_value()) << "no skin; stderr: " << launcher.ReadStderr();
  EXPECT_TRUE(WaitUntil([&] { return Count(launcher.ReadStderr(), GetParam().line) == 1; }, 10s))
      << launcher.ReadStderr();
  // Long enough for a browser to have shown, had there been one.
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(AreaShowsTheSkin(*origin));
  EXPECT_TRUE(pages.RequestTargets().empty());
  EXPECT_EQ(Count(launcher.ReadStderr(), "engine module"), 1u) << launcher.ReadStderr();
  ExpectMinimiseWorks(launcher, *origin);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedModuleTest,
    ::testing::Values(
        ModuleCase{"CutTo4KiB", "is cut short",
                   [](const std::string& folder) { Truncate(folder + "/" + MODULE_FILE, 4096); }},
        ModuleCase{"Fifo", "is not a regular file",
                   [](const std::string& folder) { ReplaceWithFifo(folder + "/" + MODULE_FILE); }},
        ModuleCase{"NotElf", "is not an ELF shared object",
                   [](const std::string& folder) {
                     std::ofstream(folder + "/" + MODULE_FILE, std::ios::trunc) << "#!/bin/sh\n";
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// A web process extension cut short ended every web process as it started, and the browser stayed
// blank; now the web processes start without it and the page shows.
TEST_F(DamagedStartTest, AnExtensionCutShortIsLeftOutAndThePageShows) {
  Deployment deployment = Base();
  deployment.prepare = [](const std::string& folder) {
    const std::string extension = folder + "/web-process/velk-web-process.so";
    // Within its loaded segments: half of a build with debug information can still hold them all.
    Truncate(extension, 4096);
  };
  LauncherProcess launcher(deployment);
  const auto origin = WaitForSkin(launcher, 15s);
  ASSERT_TRUE(origin.has_value()) << "no skin; stderr: " << launcher.ReadStderr();
  EXPECT_TRUE(WaitUntil([&] { return AreaShowsThePage(*origin); }, 30s))
      << "the page never showed; stderr: " << launcher.ReadStderr();
  const std::string errors = launcher.ReadStderr();
  EXPECT_EQ(Count(errors, "the web process extension"), 1u) << errors;
  EXPECT_NE(errors.find("is cut short"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("web process of a browser"), std::string::npos)
      << "a web process ended: " << errors;
  ExpectMinimiseWorks(launcher, *origin);
}

// The module's loading never ends (here the sandbox probe, which the loading runs, finds a
// bubblewrap that never returns). Meanwhile the skin's buttons work and the player's close ends
// the launcher at once; left alone, the launcher gives the loading up after about ten seconds.
TEST_F(DamagedStartTest, AnEngineLoadingThatNeverEndsIsGivenUpWhileTheButtonsWork) {
  test_support::TempFolder programs;
  const std::string bwrap = programs.path().string() + "/bwrap";
  std::ofstream(bwrap) << "#!/bin/sh\nexec sleep 40\n";
  fs::permissions(bwrap, fs::perms::owner_all);
  Deployment deployment = Base();
  deployment.environment = {"PATH=" + programs.path().string() + ":" + std::getenv("PATH")};

  LauncherProcess closed(deployment);
  LauncherProcess waiting(deployment);
  std::vector<::Window> windows;
  ASSERT_TRUE(WaitUntil(
      [&] {
        windows = x11.FindWindowsByClass("VELK");
        return windows.size() == 2;
      },
      15s))
      << closed.ReadStderr() << waiting.ReadStderr();
  // Which window is whose does not matter: the one clicked closes its own launcher.
  const Geometry first = x11.GetGeometry(windows.front());
  ASSERT_TRUE(
      WaitUntil([&] { return Shows(first, PLAIN_X, PLAIN_Y, SkinPixel(PLAIN_X, PLAIN_Y)); }, 5s));
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(closed.IsRunning() && waiting.IsRunning());
  x11.Click(first.x + CLOSE_X, first.y + GLYPH_Y);
  EXPECT_TRUE(WaitUntil([&] { return !closed.IsRunning() || !waiting.IsRunning(); }, 3s))
      << "the close did not end the launcher while its engine was loading";
  LauncherProcess& left = closed.IsRunning() ? closed : waiting;
  LauncherProcess& ended = closed.IsRunning() ? waiting : closed;
  EXPECT_EQ(ended.WaitForExit(1s), 0);
  EXPECT_EQ(Count(ended.ReadStderr(), "has not finished loading"), 0u) << ended.ReadStderr();

  const std::string line = "the engine module has not finished loading";
  EXPECT_TRUE(WaitUntil([&] { return Count(left.ReadStderr(), line) == 1; }, 15s))
      << left.ReadStderr();
  const auto window = x11.WaitForWindow("VELK", 1s);
  ASSERT_TRUE(window.has_value());
  const Geometry origin = x11.GetGeometry(*window);
  EXPECT_TRUE(AreaShowsTheSkin(origin));
  EXPECT_TRUE(pages.RequestTargets().empty());
  ExpectMinimiseWorks(left, origin);
  EXPECT_EQ(Count(left.ReadStderr(), line), 1u) << left.ReadStderr();
}

}  // namespace
}  // namespace gui
