// The launcher as players and publishers get it: the portable folder unpacked from its archive,
// the Debian package installed into a throw-away root, and the package's desktop data. Each
// launcher is started the way a player would start it and shows the demo server's login page on
// the harness's X server.

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "demo/tests/child_process.h"
#include "demo/tests/server_process.h"
#include "tests/gui/x11_probe.h"
#include "tests/support/temp_folder.h"

namespace gui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using demo::testing::ChildProcess;
using demo::testing::ServerProcess;
using test_support::TempFolder;

constexpr const char* LOGIN_PATH = "/zivoziz/velk/login/index.php";
constexpr int AREA_LEFT = 403, AREA_TOP = 210, AREA_WIDTH = 580, AREA_HEIGHT = 350;
// The unprivileged account that plays the installed launcher when the test runs as root.
constexpr int NOBODY = 65534;

const char* const SKIN[] = {"bg.png",        "close.png",    "mini.png",
                            "btcharge.png",  "btweb.png",    "btbbs.png",
                            "btservice.png", "btnormal.png", "btpress.png"};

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

std::string DeploymentFor(const std::string& host) {
  return "[hosts]\nhome=" + host + "\npayment=" + host + "\nlogin=" + host + "\ngame=" + host +
         "\n";
}

unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The skin as the launcher draws it beneath the browser area, read from the artwork itself.
class SkinBackground {
 public:
  SkinBackground() {
    const std::string path = std::string(VELK_ARTWORK_DIR) + "/bg.png";
    surface_ = cairo_image_surface_create_from_png(path.c_str());
  }
  ~SkinBackground() { cairo_surface_destroy(surface_); }
  SkinBackground(const SkinBackground&) = delete;
  SkinBackground& operator=(const SkinBackground&) = delete;

  Rgb At(int x, int y) const {
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return {};
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, row + 4 * x, sizeof(pixel));
    return Rgb{static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
               static_cast<int>(pixel & 0xFF)};
  }

 private:
  cairo_surface_t* surface_ = nullptr;
};

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
         std::abs(a.blue - b.blue) <= tolerance;
}

// The demo server, logging every request, and what the launcher shows of it.
class LoginPageTest : public ::testing::Test {
 protected:
  LoginPageTest() : server_({"--log", (logFolder_.path() / "requests.log").string()}) {}

  std::string ServerHost() const { return "127.0.0.1:" + std::to_string(server_.Port()); }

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
      int pageLike = 0, points = 0;
      std::set<std::tuple<int, int, int>> colours;
      for (int row = 1; row <= 5; ++row) {
        for (int column = 1; column <= 5; ++column) {
          const int x = AREA_LEFT + column * AREA_WIDTH / 6;
          const int y = AREA_TOP + row * AREA_HEIGHT / 6;
          const Rgb shown = x11_.PixelAt(window.x + x, window.y + y);
          ++points;
          colours.insert({shown.red, shown.green, shown.blue});
          if (!Near(shown, skin_.At(x, y), 4) && !Near(shown, Rgb{0, 255, 0}, 2) &&
              !Near(shown, Rgb{255, 255, 255}, 4)) {
            ++pageLike;
          }
        }
      }
      if (colours.size() >= 10 && pageLike * 10 >= points * 9) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  TempFolder logFolder_;
  ServerProcess server_;
  X11Probe x11_;
  SkinBackground skin_;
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
      "velk-launcher",   "start.sh",       "README.txt",     "deployment.ini",
      "game/README.txt", "icon-large.png", "icon-small.png", module,
      "web-process/" + fs::path(VELK_WEB_PROCESS_EXTENSION_PATH).filename().string()};
  for (const char* name : SKIN) {
    expected.insert(name);
    // Each skin image's double-density form, for screens of display scale 2.
    const std::string file = name;
    expected.insert(file.substr(0, file.size() - 4) + "@2x.png");
  }
  EXPECT_EQ(files, expected);

  for (const char* program : {"velk-launcher", "start.sh"}) {
    EXPECT_EQ(ModeOf(folder / program) & 0111, 0111u) << program << " is executable";
  }
  for (const char* image : SKIN) {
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
  int status() const { return status_; }
  const std::string& output() const { return output_; }

 private:
  TempFolder root_;
  int status_ = -1;
  std::string output_;
};

// A player with a home and XDG folders of their own. As root the player is the unprivileged
// account, so that the installed folder, owned by root, is not theirs to write, as on a real
// system; otherwise the installed folder is made read-only.
class Player {
 public:
  Player() {
    fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::others_exec);
    for (const char* name : {"home", "config", "data", "state", "runtime", "cache"}) {
      fs::create_directory(folder_.path() / name);
      fs::permissions(folder_.path() / name, fs::perms::owner_all);
    }
    if (geteuid() == 0) {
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
    if (geteuid() == 0) {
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
  EXPECT_TRUE(fs::exists(installed / "web-process" /
                         fs::path(VELK_WEB_PROCESS_EXTENSION_PATH).filename()))
      << "the web process extension lies in its folder beside the executable";
  EXPECT_TRUE(fs::exists(installed / "game/README.txt")) << "game/ is there, saying what goes in";
  std::ofstream(installed / "deployment.ini") << DeploymentFor(ServerHost());
  if (geteuid() != 0) {
    int status = 0;
    Output("chmod -R a-w " + Quote(installed.string()), status);
    ASSERT_EQ(status, 0);
  }

  Player player;
  const auto launcher = player.Start((package_.root() / "usr/bin/velk-launcher").string());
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
        "appstreamcli validate --no-net " + Quote(metainfo.string()),
        "appstreamcli validate-tree --no-net " + Quote(root_.path().string())}) {
    int status = 0;
    const std::string output = Output(command + " 2>&1", status);
    EXPECT_EQ(status, 0) << command << "\n" << output;
  }

  const std::string entry = ReadFile(desktop);
  for (const char* line : {"Name=Velkaran\n", "Icon=velk-launcher\n", "Categories=Game;\n",
                           "Exec=velk-launcher\n", "StartupWMClass=VELK\n"}) {
    EXPECT_NE(entry.find(line), std::string::npos) << line;
  }
  EXPECT_NE(ReadFile(metainfo).find("<release version=\"" + Field("Version") + "\""),
            std::string::npos)
      << "the newest release in the metainfo is the package's version";
}

TEST_F(PackageDataTest, IconIsTheLargeArtworkAt48Pixels) {
  const fs::path icon = root_.path() / "usr/share/icons/hicolor/48x48/apps/velk-launcher.png";
  const std::string png = ReadFile(icon);
  EXPECT_EQ(png, ReadFile(fs::path(VELK_ARTWORK_DIR) / "icon-large.png"));
  // Width and height are the big-endian words at bytes 16 and 20 of a PNG file.
  ASSERT_GE(png.size(), 24u);
  auto word = [&png](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(word(16), 48u);
  EXPECT_EQ(word(20), 48u);
}

TEST_F(PackageDataTest, DependsOnInstalledRuntimeLibrariesOnly) {
  const std::set<std::string> depends = PackageNames(Field("Depends"));
  EXPECT_TRUE(depends.count("libgtk-3-0")) << Field("Depends");
  EXPECT_TRUE(depends.count("libwebkit2gtk-4.1-0")) << Field("Depends");
  for (const std::string& name : depends) {
    EXPECT_FALSE(name.ends_with("-dev")) << name;
    int status = 0;
    const std::string state =
        Output("dpkg-query -W -f='${Status}' " + Quote(name) + " 2>/dev/null", status);
    EXPECT_EQ(state, "install ok installed") << name << " is a package this machine runs with";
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
