// The launcher as players and publishers get it: the portable folder unpacked from its archive,
// the Debian package installed into a throw-away root, and the package's desktop data. Each
// launcher is started the way a player would start it and shows the demo server's login page on
// the harness's X server.

#include <X11/Xatom.h>
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "artwork/skin_layout.h"
#include "demo/tests/child_process.h"
#include "demo/tests/server_process.h"
#include "tests/gui/launcher_session.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x11_probe.h"

namespace gui {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using demo::testing::ChildProcess;
using demo::testing::ServerProcess;
using test_support::TempFolder;

// The unprivileged account that plays the installed launcher when the test runs as root.
constexpr int NOBODY = 65534;

using artwork::ICON_SIZES;
using artwork::SKIN_IMAGE_FILES;

// Where the icon at `size` lies in an icon theme's folder; 0 is the scalable icon.
std::string IconPath(int size) {
  if (size == 0) return "hicolor/scalable/apps/velk-launcher.svg";
  const std::string folder = std::to_string(size) + "x" + std::to_string(size);
  return "hicolor/" + folder + "/apps/velk-launcher.png";
}

// The artwork file that the icon at `size` is; 0 is the scalable icon.
fs::path IconArtwork(int size) {
  if (size == 0) return fs::path(VELK_ARTWORK_DIR) / artwork::ICON_SCALABLE_FILE;
  const auto index = std::find(std::begin(ICON_SIZES), std::end(ICON_SIZES), size);
  return fs::path(VELK_ARTWORK_DIR) / artwork::ICON_FILES[index - std::begin(ICON_SIZES)];
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// Runs a shell command and returns its standard output; `status` receives its exit status.
std::string Output(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return output;
  }
  std::array<char, 4096> buffer{};
  std::size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    output.append(buffer.data(), read);
  }
  status = pclose(pipe);
  return output;
}

unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// A PNG file decoded with cairo; width and height stay 0 when it does not decode.
class DecodedPng {
 public:
  explicit DecodedPng(const fs::path& path)
      : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
  ~DecodedPng() { cairo_surface_destroy(surface_); }
  DecodedPng(const DecodedPng&) = delete;
  DecodedPng& operator=(const DecodedPng&) = delete;

  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return ok() ? cairo_image_surface_get_width(surface_) : 0; }
  int height() const { return ok() ? cairo_image_surface_get_height(surface_) : 0; }

  Rgb At(int x, int y) const {
    if (!ok()) return {};
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, row + 4 * x, sizeof(pixel));
    return Rgb{static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
               static_cast<int>(pixel & 0xFF)};
  }

 private:
  cairo_surface_t* surface_;
};

// What a grid of 5 x 5 points over the browser area shows, `shownAt` giving the colour at a skin
// point: how many colours, and how many of the points are unlike the skin beneath (the host
// window would be transparent there), the key colour, and the white of a view that has painted
// nothing yet.
struct AreaGrid {
  std::size_t colours = 0;
  int pageLike = 0;
  int points = 0;
};
AreaGrid ReadAreaGrid(const std::function<Rgb(int x, int y)>& shownAt, const DecodedPng& skin) {
  AreaGrid grid;
  std::set<std::tuple<int, int, int>> colours;
  for (int row = 1; row <= 5; ++row) {
    for (int column = 1; column <= 5; ++column) {
      const int x = AREA_LEFT + column * AREA_WIDTH / 6;
      const int y = AREA_TOP + row * AREA_HEIGHT / 6;
      const Rgb shown = shownAt(x, y);
      ++grid.points;
      colours.insert({shown.red, shown.green, shown.blue});
      if (!SameColour(shown, skin.At(x, y), 4) && !SameColour(shown, Rgb{0, 255, 0}, 2) &&
          !SameColour(shown, Rgb{255, 255, 255}, 4)) {
        ++grid.pageLike;
      }
    }
  }
  grid.colours = colours.size();
  return grid;
}

// The demo server, logging every request, and what the launcher shows of it.
class LoginPageTest : public ::testing::Test {
 protected:
  LoginPageTest() : server_({"--log", (logFolder_.path() / "requests.log").string()}) {}

  std::string ServerHost() const { return "127.0.0.1:" + std::to_string(server_.Port()); }

  // The sizes of the images in the _NET_WM_ICON list of the launcher's main window.
  std::multiset<int> MainWindowIconSizes() {
    std::multiset<int> sizes;
    const auto window = x11_.WaitForWindow("VELK", 1s);
    if (!window) return sizes;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(x11_.display(), "_NET_WM_ICON", False);
    if (XGetWindowProperty(x11_.display(), *window, icon, 0, 1L << 22, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
      // Xlib hands 32-bit items over as longs: width, height, then width × height pixels.
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long at = 0; at + 2 <= count;) {
        const unsigned long width = items[at], height = items[at + 1];
        if (width != height) sizes.insert(-1);
        sizes.insert(static_cast<int>(width));
        at += 2 + width * height;
      }
    }
    if (data != nullptr) XFree(data);
    return sizes;
  }

  // Waits for the launcher's window at the skin's size (which it has only when it found its
  // artwork in its working folder), then for the login page from the demo server in the browser
  // area.
  void ExpectLoginPage(ChildProcess& launcher) {
    const auto window = x11_.WaitForWindow("VELK", 30s);
    ASSERT_TRUE(window.has_value()) << "stderr: " << launcher.Stderr();
    const Geometry geometry = x11_.GetGeometry(*window);
    EXPECT_EQ(geometry.width, 1000) << "the artwork was not read from the working folder";
    EXPECT_EQ(geometry.height, 600);

    EXPECT_TRUE(WaitForLoginRequest(30s))
        << "requests: " << Requests() << "\nstderr: " << launcher.Stderr();
    EXPECT_TRUE(WaitForPageInArea(geometry, 30s)) << "stderr: " << launcher.Stderr();
  }

 private:
  std::string Requests() const { return ReadFile(logFolder_.path() / "requests.log"); }

  bool WaitForLoginRequest(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Requests().find(std::string("GET\t") + LOGIN_PATH + "\t") != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // The login page, a gradient under a form, shows once a grid of points over the browser area
  // holds many colours, and nearly all of them differ from the skin beneath (the host window
  // would be transparent there), from the key colour, and from the white of a view that has
  // painted nothing yet. Whatever is flat (the skin, the bare screen, a blank view) fails.
  bool WaitForPageInArea(const Geometry& window, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      const AreaGrid grid = ReadAreaGrid(
          [&](int x, int y) { return x11_.PixelAt(window.x + x, window.y + y); }, skin_);
      if (grid.colours >= 10 && grid.pageLike * 10 >= grid.points * 9) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  TempFolder logFolder_;
  ServerProcess server_;
  X11Probe x11_;
  // The skin as the launcher draws it beneath the browser area.
  DecodedPng skin_{fs::path(VELK_ARTWORK_DIR) / SKIN_IMAGE_FILES[artwork::SKIN_BACKGROUND]};
};

// ---------------------------------------------------------------------------------------------
// The portable folder.

class BundleTest : public LoginPageTest {
 protected:
  // Unpacks the archive below a folder whose name has a space, as a player's might, and returns
  // the one folder the archive holds.
  fs::path Unpack() {
    const fs::path into = unpacked_.path() / "my games";
    fs::create_directories(into);
    int status = 0;
    const std::string output = Output(
        "tar -xzf " + Quote(VELK_BUNDLE_PATH) + " -C " + Quote(into.string()) + " 2>&1", status);
    EXPECT_EQ(status, 0) << output;
    std::vector<fs::path> tops;
    for (const auto& entry : fs::directory_iterator(into)) tops.push_back(entry.path());
    EXPECT_EQ(tops.size(), 1u) << "the archive unpacks into one folder";
    return tops.empty() ? into : tops.front();
  }

  TempFolder unpacked_;
};

TEST_F(BundleTest, HoldsTheLauncherItsArtworkTheHostsAndTheGameFolder) {
  const fs::path folder = Unpack();
  EXPECT_EQ(folder.filename(), std::string("velk-launcher-") + VELK_VERSION);

  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).string());
  }
  const std::string module = fs::path(VELK_ENGINE_MODULE_PATH).filename().string();
  std::set<std::string> expected = {
      "velk-launcher",
      "start.sh",
      "README.txt",
      "deployment.ini",
      "game/README.txt",
      "COPYRIGHT.txt",
      "CHANGELOG.txt",
      module,
      "web-process/" + fs::path(VELK_WEB_PROCESS_EXTENSION_PATH).filename().string()};
  // The speech synthesis stand-ins, when the build made them.
  const fs::path speech = fs::path(VELK_WEB_PROCESS_EXTENSION_PATH).parent_path() / "speech";
  if (fs::is_directory(speech)) {
    for (const auto& entry : fs::directory_iterator(speech)) {
      expected.insert("web-process/speech/" + entry.path().filename().string());
    }
  }
  for (int image = 0; image < artwork::SKIN_IMAGE_COUNT; ++image) {
    expected.insert(SKIN_IMAGE_FILES[image]);
    // Each skin image's double-density form, for screens of display scale 2.
    expected.insert(artwork::SKIN_DENSE_IMAGE_FILES[image]);
  }
  for (int size : ICON_SIZES) expected.insert("icons/" + IconPath(size));
  expected.insert("icons/" + IconPath(0));
  EXPECT_EQ(files, expected);

  // The same icons, copyright and changelog as the Debian package carries.
  for (int size : ICON_SIZES) {
    EXPECT_EQ(ReadFile(folder / "icons" / IconPath(size)), ReadFile(IconArtwork(size))) << size;
  }
  EXPECT_EQ(ReadFile(folder / "icons" / IconPath(0)), ReadFile(IconArtwork(0)));
  EXPECT_EQ(ReadFile(folder / "CHANGELOG.txt"),
            ReadFile(fs::path(VELK_SOURCE_DIR) / "dist/changelog"));
  const std::string copyright = ReadFile(folder / "COPYRIGHT.txt");
  EXPECT_TRUE(copyright.starts_with(
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
      << copyright;

  for (const char* program : {"velk-launcher", "start.sh"}) {
    EXPECT_EQ(ModeOf(folder / program) & 0111, 0111u) << program << " is executable";
  }
  for (const char* image : SKIN_IMAGE_FILES) {
    EXPECT_EQ(ReadFile(folder / image), ReadFile(fs::path(VELK_ARTWORK_DIR) / image)) << image;
  }

  const std::string deployment = ReadFile(folder / "deployment.ini");
  EXPECT_NE(deployment.find("[hosts]"), std::string::npos) << deployment;
  for (const std::string& line : {std::string("home=") + VELK_HOME_HOST + "\n",
                                  std::string("payment=") + VELK_PAYMENT_HOST + "\n",
                                  std::string("login=") + VELK_LOGIN_HOST + "\n",
                                  std::string("game=") + VELK_GAME_HOST + "\n"}) {
    EXPECT_NE(deployment.find(line), std::string::npos) << line << " in\n" << deployment;
  }
}

TEST_F(BundleTest, StartsFromItsScriptAndKeepsItsCacheInItsOwnFolder) {
  const fs::path folder = Unpack();
  std::ofstream(folder / "deployment.ini") << DeploymentFor(ServerHost());

  // Started by path from the test's own working folder, which holds no artwork: only the start
  // script makes the launcher's folder its working folder.
  ChildProcess launcher({(folder / "start.sh").string()});
  ExpectLoginPage(launcher);
  // The window's icon list holds the icon at every size up to 128 pixels, so the desktop never
  // scales a small one up; larger ones come from the icon theme.
  EXPECT_EQ(MainWindowIconSizes(), (std::multiset<int>{16, 24, 32, 48, 64, 128}));

  EXPECT_TRUE(fs::is_directory(folder / "cef/cache")) << "stderr: " << launcher.Stderr();
  EXPECT_EQ(ModeOf(folder / "cef/cache"), 0700u);
  const char* userCache = std::getenv("XDG_CACHE_HOME");
  ASSERT_NE(userCache, nullptr) << "the harness gives every run its own cache folder";
  EXPECT_FALSE(fs::exists(fs::path(userCache) / "velk-launcher"))
      << "a writable folder keeps the cache beside the executable";
}

// ---------------------------------------------------------------------------------------------
// The Debian package.

// The package unpacked into a throw-away root. As root the package is really installed there
// with dpkg --root, into an empty package database of its own; its dependencies are then
// missing from that database by design, so they are forced. The package has no maintainer
// scripts, so nothing runs inside the root. Without root, dpkg refuses to install at all, so the
// package's files are only unpacked with dpkg -x.
class InstalledPackage {
 public:
  InstalledPackage() {
    fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    std::string command;
    if (geteuid() == 0) {
      fs::create_directories(root_.path() / "var/lib/dpkg/info");
      fs::create_directories(root_.path() / "var/lib/dpkg/updates");
      fs::create_directories(root_.path() / "var/log");
      std::ofstream(root_.path() / "var/lib/dpkg/status");
      std::ofstream(root_.path() / "var/lib/dpkg/available");
      command = "dpkg --root=" + Quote(root_.path().string()) + " --force-depends -i " +
                Quote(VELK_PACKAGE_PATH) + " 2>&1";
    } else {
      command =
          "dpkg -x " + Quote(VELK_PACKAGE_PATH) + " " + Quote(root_.path().string()) + " 2>&1";
    }
    output_ = Output(command, status_);
  }

  const fs::path& root() const { return root_.path(); }
  fs::path folder() const { return root_.path() / "usr/lib/velk-launcher"; }
  fs::path command() const { return root_.path() / "usr/games/velk-launcher"; }
  int status() const { return status_; }
  const std::string& output() const { return output_; }

  // Removes the package with its configuration, as apt-get purge does; only root can. Returns
  // dpkg's exit status, with its output in `output`.
  int Purge(std::string& output) const {
    int status = 0;
    output = Output("dpkg --root=" + Quote(root_.path().string()) + " --purge velk-launcher 2>&1",
                    status);
    return status;
  }

 private:
  TempFolder root_;
  int status_ = -1;
  std::string output_;
};

// A player with a home and XDG folders of their own. As root the player is the unprivileged
// account, so that the installed folder, owned by root, is not theirs to write, as on a real
// system (otherwise the installed folder is made read-only); a player who is the test's own
// user instead may write everywhere the test may, as root may write below /usr.
class Player {
 public:
  enum class Account { Unprivileged, TestsOwn };

  explicit Player(Account account = Account::Unprivileged)
      : unprivileged_(account == Account::Unprivileged && geteuid() == 0) {
    fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::others_exec);
    for (const char* name : {"home", "config", "data", "state", "runtime", "cache"}) {
      fs::create_directory(folder_.path() / name);
      fs::permissions(folder_.path() / name, fs::perms::owner_all);
    }
    if (unprivileged_) {
      for (const char* name : {"", "home", "config", "data", "state", "runtime", "cache"}) {
        EXPECT_EQ(chown((folder_.path() / name).c_str(), NOBODY, NOBODY), 0) << name;
      }
    }
  }

  fs::path cacheHome() const { return folder_.path() / "cache"; }

  // Starts `program` as this player, from the test's working folder.
  std::unique_ptr<ChildProcess> Start(const std::string& program) const {
    const fs::path& base = folder_.path();
    const std::vector<std::string> environment = {"HOME=" + (base / "home").string(),
                                                  "XDG_CONFIG_HOME=" + (base / "config").string(),
                                                  "XDG_DATA_HOME=" + (base / "data").string(),
                                                  "XDG_STATE_HOME=" + (base / "state").string(),
                                                  "XDG_RUNTIME_DIR=" + (base / "runtime").string(),
                                                  "XDG_CACHE_HOME=" + cacheHome().string()};
    std::vector<std::string> argv;
    if (unprivileged_) {
      // The harness's session bus belongs to root and would refuse this player.
      argv = {"/usr/bin/setpriv",
              "--reuid=" + std::to_string(NOBODY),
              "--regid=" + std::to_string(NOBODY),
              "--clear-groups",
              "--",
              "/usr/bin/env",
              "-u",
              "DBUS_SESSION_BUS_ADDRESS",
              program};
    } else {
      argv = {program};
    }
    return std::make_unique<ChildProcess>(argv, environment);
  }

 private:
  TempFolder folder_;
  bool unprivileged_;
};

class PackageTest : public LoginPageTest {
 protected:
  void TearDown() override {
    // Without root the installed folder was made read-only; it must be removable again.
    if (geteuid() != 0) {
      int status = 0;
      Output("chmod -R u+w " + Quote(package_.root().string()), status);
    }
  }

  InstalledPackage package_;
};

TEST_F(PackageTest, InstalledLauncherStartsAndKeepsItsCacheInThePlayersCacheFolder) {
  ASSERT_EQ(package_.status(), 0) << package_.output();
  const fs::path installed = package_.folder();
  ASSERT_TRUE(fs::exists(installed / "velk-launcher")) << package_.output();
  EXPECT_TRUE(fs::exists(installed / fs::path(VELK_ENGINE_MODULE_PATH).filename()))
      << "the engine module lies beside the executable";
  EXPECT_TRUE(
      fs::exists(installed / "web-process" / fs::path(VELK_WEB_PROCESS_EXTENSION_PATH).filename()))
      << "the web process extension lies in its folder beside the executable";
  EXPECT_TRUE(fs::exists(installed / "game/README.txt")) << "game/ is there, saying what goes in";
  std::ofstream(installed / "deployment.ini") << DeploymentFor(ServerHost());
  if (geteuid() != 0) {
    int status = 0;
    Output("chmod -R a-w " + Quote(installed.string()), status);
    ASSERT_EQ(status, 0);
  }

  Player player;
  const auto launcher = player.Start(package_.command().string());
  ExpectLoginPage(*launcher);

  const fs::path cache = player.cacheHome() / "velk-launcher/cef/cache";
  ASSERT_TRUE(fs::is_directory(cache)) << "stderr: " << launcher->Stderr();
  EXPECT_FALSE(fs::is_empty(cache)) << "the engine keeps its data there";
  for (const fs::path& folder :
       {player.cacheHome() / "velk-launcher", player.cacheHome() / "velk-launcher/cef", cache}) {
    EXPECT_EQ(ModeOf(folder), 0700u) << folder;
  }
  EXPECT_FALSE(fs::exists(installed / "cef")) << "nothing is written beside the executable";
}

// Every file below `folder`, relative to it; links and folders are not listed.
std::set<std::string> FilesBelow(const fs::path& folder) {
  std::set<std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).string());
  }
  return files;
}

// Someone who may write below /usr, root on a real system, runs the installed launcher: it still
// writes nothing below its installation, so removing the package leaves nothing behind. As root
// the package is really purged; otherwise the files below usr/ must be the package's own.
TEST_F(PackageTest, RunByWhoeverMayWriteThereItLeavesNothingBelowUsrOnceRemoved) {
  ASSERT_EQ(package_.status(), 0) << package_.output();
  const fs::path installed = package_.folder();
  const std::set<std::string> packaged = FilesBelow(package_.root() / "usr");
  ASSERT_TRUE(packaged.count("lib/velk-launcher/installed-system-wide"))
      << "the package marks its launcher as installed";
  // The test's own file, pointing the launcher at the demo server; removed before the package.
  std::ofstream(installed / "deployment.ini") << DeploymentFor(ServerHost());

  Player owner(Player::Account::TestsOwn);
  {
    const auto launcher = owner.Start(package_.command().string());
    ExpectLoginPage(*launcher);
    const fs::path cache = owner.cacheHome() / "velk-launcher/cef/cache";
    EXPECT_TRUE(fs::is_directory(cache) && !fs::is_empty(cache))
        << "the engine keeps its data in the user's cache folder\nstderr: " << launcher->Stderr();
    launcher->Signal(SIGTERM);
    EXPECT_TRUE(launcher->Wait(10s).has_value());
  }
  fs::remove(installed / "deployment.ini");
  EXPECT_EQ(FilesBelow(package_.root() / "usr"), packaged) << "the launcher wrote below usr/";

  if (geteuid() != 0) GTEST_SKIP() << "only root can remove the package with dpkg";
  std::string output;
  ASSERT_EQ(package_.Purge(output), 0) << output;
  std::vector<std::string> left;
  if (fs::exists(package_.root() / "usr")) {
    for (const auto& entry : fs::recursive_directory_iterator(package_.root() / "usr")) {
      left.push_back(entry.path().string());
    }
  }
  EXPECT_TRUE(left.empty()) << "left below usr/ after dpkg --purge: "
                            << ::testing::PrintToString(left);
}

// ---------------------------------------------------------------------------------------------
// The package installed on this machine, as apt installs it, and started from the desktop's menu.

// The package installed with dpkg into the machine's own root for one test, and removed with its
// configuration when the test ends, so the machine is left as it was found. Only root can, and
// only while no velk-launcher package is installed already (a player's, which the test must not
// replace). Runs of the test on one machine take turns, since the installation is the machine's.
class SystemPackage {
 public:
  SystemPackage() {
    turn_ = open("/run/lock/velk-launcher-package-test.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (turn_ < 0 || flock(turn_, LOCK_EX) != 0) {
      why_ = std::string("cannot take the test's turn: ") + std::strerror(errno);
      return;
    }
    int status = 0;
    const std::string state =
        Output("dpkg-query -W -f='${Status}' velk-launcher 2>/dev/null", status);
    if (state.find("installed") != std::string::npos) {
      why_ = "a velk-launcher package is installed already (" + state + ")";
      return;
    }
    // Another program may hold dpkg's lock for a while (apt-get on a shared machine).
    for (int attempt = 0; attempt < 30; ++attempt) {
      output_ = Output("dpkg -i " + Quote(VELK_PACKAGE_PATH) + " 2>&1", status_);
      if (status_ == 0 || output_.find("lock") == std::string::npos) break;
      std::this_thread::sleep_for(2s);
    }
    installed_ = true;
  }

  ~SystemPackage() {
    if (installed_) {
      std::string output;
      int status = 0;
      for (int attempt = 0; attempt < 30; ++attempt) {
        output = Output("dpkg --purge velk-launcher 2>&1", status);
        if (status == 0 || output.find("lock") == std::string::npos) break;
        std::this_thread::sleep_for(2s);
      }
      EXPECT_EQ(status, 0) << "the package could not be removed: " << output;
    }
    if (turn_ >= 0) close(turn_);
  }

  SystemPackage(const SystemPackage&) = delete;
  SystemPackage& operator=(const SystemPackage&) = delete;

  // Why the package was not installed; empty when dpkg was run.
  const std::string& why() const { return why_; }
  int status() const { return status_; }
  const std::string& output() const { return output_; }

 private:
  int turn_ = -1;
  bool installed_ = false;
  std::string why_;
  int status_ = -1;
  std::string output_;
};

// The processes running `program`, by their numbers.
std::vector<pid_t> ProcessesOf(const fs::path& program) {
  std::vector<pid_t> found;
  std::error_code code;
  for (const auto& entry : fs::directory_iterator("/proc", code)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    if (fs::read_symlink(entry.path() / "exe", unreadable) == program) {
      found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
  }
  return found;
}

class SystemPackageTest : public LoginPageTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root can install the package on this machine";
    package_ = std::make_unique<SystemPackage>();
    if (!package_->why().empty()) GTEST_SKIP() << package_->why();
    ASSERT_EQ(package_->status(), 0) << package_->output();
  }

  void TearDown() override {
    // The launcher that the desktop started is no child of the test's: it is ended by its number,
    // and the test's own file goes before the package does.
    for (const pid_t launcher : ProcessesOf(INSTALLED)) kill(launcher, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!ProcessesOf(INSTALLED).empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(100ms);
    }
    for (const pid_t launcher : ProcessesOf(INSTALLED)) kill(launcher, SIGKILL);
    std::error_code ignored;
    fs::remove(INSTALLED.parent_path() / "deployment.ini", ignored);
    package_.reset();
  }

  const fs::path INSTALLED = "/usr/lib/velk-launcher/velk-launcher";
  std::unique_ptr<SystemPackage> package_;
};

// The desktop's menu starts the entry whatever the session's PATH: GIO drops an entry whose
// program it cannot find on PATH, and /usr/games is not on every session's (nor on root's).
TEST_F(SystemPackageTest, TheMenuEntryStartsTheLauncherWithoutGamesOnThePath) {
  std::ofstream(INSTALLED.parent_path() / "deployment.ini") << DeploymentFor(ServerHost());
  // The desktop's data where a session finds it, and a PATH without /usr/games.
  ChildProcess menu(
      {"/usr/bin/gtk-launch", "velk-launcher"},
      {"PATH=/usr/local/bin:/usr/bin:/bin", "XDG_DATA_DIRS=/usr/local/share:/usr/share"});
  EXPECT_EQ(menu.Wait(30s), std::optional<int>(0)) << "gtk-launch: " << menu.Stderr();
  ExpectLoginPage(menu);
  EXPECT_EQ(ProcessesOf(INSTALLED).size(), 1u) << "the installed launcher runs";
}

// ---------------------------------------------------------------------------------------------
// What the package tells the desktop and the package manager.

class PackageDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    const std::string output =
        Output("dpkg -x " + Quote(VELK_PACKAGE_PATH) + " " + Quote(root_.path().string()) + " 2>&1",
               status);
    ASSERT_EQ(status, 0) << output;
  }

  std::string Field(const std::string& name) {
    int status = 0;
    std::string value =
        Output("dpkg-deb -f " + Quote(VELK_PACKAGE_PATH) + " " + Quote(name), status);
    EXPECT_EQ(status, 0) << name;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return value;
  }

  // The package names of a dependency field, without versions or alternatives' bars.
  std::set<std::string> PackageNames(const std::string& field) {
    std::set<std::string> names;
    std::string name;
    bool inVersion = false;
    for (char c : field + ",") {
      if (c == '(') inVersion = true;
      if (c == ')') inVersion = false;
      if (inVersion || c == ')') continue;
      if (c == ',' || c == '|' || c == ' ') {
        if (!name.empty()) names.insert(name);
        name.clear();
      } else {
        name += c;
      }
    }
    return names;
  }

  TempFolder root_;
};

TEST_F(PackageDataTest, DesktopEntryAndMetainfoPassTheirValidators) {
  const fs::path share = root_.path() / "usr/share";
  const fs::path desktop = share / "applications/velk-launcher.desktop";
  const fs::path metainfo = share / "metainfo/com.example.velkaran.metainfo.xml";
  // URLs are not fetched: the tests stay off the network.
  for (const std::string& command :
       {"desktop-file-validate " + Quote(desktop.string()),
        "appstreamcli validate --pedantic --no-net " + Quote(metainfo.string()),
        "appstreamcli validate-tree --pedantic --no-net " + Quote(root_.path().string())}) {
    int status = 0;
    const std::string output = Output(command + " 2>&1", status);
    EXPECT_EQ(status, 0) << command << "\n" << output;
  }

  const std::string entry = ReadFile(desktop);
  for (const char* line : {"Name=Velkaran\n", "Icon=velk-launcher\n", "Categories=Game;\n",
                           "Exec=/usr/games/velk-launcher\n", "StartupWMClass=VELK\n"}) {
    EXPECT_NE(entry.find(line), std::string::npos) << line;
  }
  const std::string data = ReadFile(metainfo);
  EXPECT_NE(data.find("<release version=\"" + Field("Version") + "\""), std::string::npos)
      << "the newest release in the metainfo is the package's version";
  // What a software centre shows beyond the validators' minimum.
  for (const char* part :
       {"<content_attribute id=\"money-purchasing\">moderate</content_attribute>",
        "<developer_name>", "<url type=\"homepage\">https://", "<screenshot type=\"default\">",
        "<release version=\"" VELK_VERSION "\" date=\"", "<li>"}) {
    EXPECT_NE(data.find(part), std::string::npos) << part << " in\n" << data;
  }

  // The release is the changelog's newest entry, which the package carries too.
  int status = 0;
  const std::string changelog =
      Output("zcat " + Quote((share / "doc/velk-launcher/changelog.gz").string()), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(changelog, ReadFile(fs::path(VELK_SOURCE_DIR) / "dist/changelog"));
  EXPECT_TRUE(changelog.starts_with("velk-launcher (" + Field("Version") + ") ")) << changelog;
}

// The screenshot that the metainfo names is the one the build made, and it shows the launcher on
// the demo's login page: the skin's size, and the browser area holds many colours, most of them
// unlike the skin beneath and unlike the blank green or white of a browser that shows nothing.
TEST_F(PackageDataTest, ScreenshotIsTheBuildsOwnOfTheLoginPage) {
  const std::string metainfo =
      ReadFile(root_.path() / "usr/share/metainfo/com.example.velkaran.metainfo.xml");
  const std::string name = fs::path(VELK_SCREENSHOT_PATH).filename().string();
  EXPECT_NE(metainfo.find("/" + name + "</image>"), std::string::npos) << metainfo;

  const DecodedPng shot(VELK_SCREENSHOT_PATH);
  ASSERT_TRUE(shot.ok()) << VELK_SCREENSHOT_PATH;
  EXPECT_EQ(shot.width(), 1000);
  EXPECT_EQ(shot.height(), 600);
  const DecodedPng skin(fs::path(VELK_ARTWORK_DIR) / SKIN_IMAGE_FILES[artwork::SKIN_BACKGROUND]);
  const AreaGrid grid = ReadAreaGrid([&](int x, int y) { return shot.At(x, y); }, skin);
  EXPECT_GE(grid.colours, 10u);
  EXPECT_GE(grid.pageLike * 10, grid.points * 8);
}

TEST_F(PackageDataTest, IconIsInTheThemeAtEverySizeAndScalable) {
  const fs::path theme = root_.path() / "usr/share/icons";
  for (int size : ICON_SIZES) {
    SCOPED_TRACE(size);
    const fs::path icon = theme / IconPath(size);
    const DecodedPng png(icon);
    ASSERT_TRUE(png.ok()) << icon;
    EXPECT_EQ(png.width(), size);
    EXPECT_EQ(png.height(), size);
    EXPECT_EQ(ReadFile(icon), ReadFile(IconArtwork(size)));
  }
  // The scalable icon renders, with librsvg as the desktop's icon loaders do, at its own 48
  // pixels with the shield in the middle.
  const fs::path svg = theme / IconPath(0);
  EXPECT_EQ(ReadFile(svg), ReadFile(IconArtwork(0)));
  const fs::path rendered = root_.path() / "scalable.png";
  int status = 0;
  const std::string output = Output(
      "rsvg-convert -o " + Quote(rendered.string()) + " " + Quote(svg.string()) + " 2>&1", status);
  ASSERT_EQ(status, 0) << output;
  const DecodedPng png(rendered);
  EXPECT_EQ(png.width(), 48);
  EXPECT_EQ(png.height(), 48);
  EXPECT_TRUE(SameColour(png.At(24, 30), DecodedPng(IconArtwork(48)).At(24, 30), 8));
}

// lintian's findings that the project cannot fix, each with its reason in docs/shipping.md; none
// today. Information-level findings are not errors or warnings and are not listed.
const std::map<std::string, std::string> ALLOWED_LINTIAN_TAGS = {};

TEST_F(PackageDataTest, LintianFindsNoErrorsOrWarnings) {
  int status = 0;
  const std::string output =
      Output("lintian --no-tag-display-limit " + Quote(VELK_PACKAGE_PATH) + " 2>&1", status);
  // lintian exits with 0 or, for errors, 1; anything else means it did not check the package.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << output;
  const std::regex finding(R"(^([EW]): velk-launcher[^:]*: ([a-z0-9-]+))");
  std::istringstream lines(output);
  std::string line;
  for (std::smatch match; std::getline(lines, line);) {
    if (std::regex_search(line, match, finding)) {
      EXPECT_TRUE(ALLOWED_LINTIAN_TAGS.count(match[2].str())) << line;
    }
  }
}

TEST_F(PackageDataTest, DependsOnInstalledRuntimeLibrariesOnly) {
  const std::set<std::string> depends = PackageNames(Field("Depends"));
  EXPECT_TRUE(depends.count("libgtk-3-0")) << Field("Depends");
  EXPECT_TRUE(depends.count("libwebkit2gtk-4.1-0")) << Field("Depends");

  // The libraries that the package's programs and modules name; a library that the launcher only
  // loads ahead for speed (Mesa's driver) is not among them, nor flite, which only WebKit needs,
  // and which the package's stand-ins take the place of.
  EXPECT_TRUE(fs::is_regular_file(root_.path() / "usr/lib/velk-launcher/web-process/speech" /
                                  "libflite.so.1") ||
              !fs::is_directory(fs::path(VELK_WEB_PROCESS_EXTENSION_PATH).parent_path() / "speech"))
      << "the speech synthesis stand-ins";
  std::set<std::string> needed;
  for (const char* file :
       {"usr/lib/velk-launcher/velk-launcher", "usr/lib/velk-launcher/velk-engine-webkit.so",
        "usr/lib/velk-launcher/web-process/velk-web-process.so"}) {
    int status = 0;
    std::istringstream dynamic(
        Output("readelf -d " + Quote((root_.path() / file).string()), status));
    ASSERT_EQ(status, 0) << file;
    const std::regex entry(R"(\(NEEDED\).*\[(.+)\])");
    std::string line;
    for (std::smatch match; std::getline(dynamic, line);) {
      if (std::regex_search(line, match, entry)) needed.insert(match[1].str());
    }
  }
  EXPECT_FALSE(needed.count("libflite_cmu_time_awb.so.1"));
  EXPECT_FALSE(depends.count("libflite1")) << Field("Depends");

  for (const std::string& name : depends) {
    EXPECT_FALSE(name.ends_with("-dev")) << name;
    int status = 0;
    const std::string state =
        Output("dpkg-query -W -f='${Status}' " + Quote(name) + " 2>/dev/null", status);
    EXPECT_EQ(state, "install ok installed") << name << " is a package this machine runs with";
    // Each dependency holds a library that a program of the package names.
    std::istringstream files(Output("dpkg -L " + Quote(name) + " 2>/dev/null", status));
    bool provides = false;
    for (std::string file; std::getline(files, file);) {
      provides = provides || needed.count(fs::path(file).filename().string()) != 0;
    }
    EXPECT_TRUE(provides) << name << " holds none of the libraries the package links";
  }

  // What the players' README tells Debian users to install is what the package asks for.
  const std::string readme = ReadFile(fs::path(VELK_SOURCE_DIR) / "dist/bundle/README.txt");
  const std::string command = "sudo apt install ";
  const std::size_t start = readme.find(command);
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = readme.find('\n', start);
  std::istringstream named(readme.substr(start + command.size(), end - start - command.size()));
  const std::set<std::string> recommends = PackageNames(Field("Recommends"));
  std::string name;
  while (named >> name) {
    EXPECT_TRUE(depends.count(name) || recommends.count(name)) << name;
  }
}

}  // namespace
}  // namespace gui
