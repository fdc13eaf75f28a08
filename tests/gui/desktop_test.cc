// The launcher on real desktops: under Xvfb with no window manager, with openbox, with xfwm4 and
// its compositor, with openbox and picom drawing shadows, under weston's headless backend through
// XWayland, and on a 2560 x 1600 screen at a display scale of 2. scripts/xvfb-session.sh starts
// what VELK_DESKTOP names; CTest runs each desktop as a test of its own, in parallel.
//
// On each: the launcher is one mapped top-level window (the browser host window is a child of
// it), the skin's pixels are the PNG's, typing right after the start reaches the login page's
// field without a click, and a drag by the skin carries the browser along at skin point
// (403, 210).

#include <gtest/gtest.h>
// After gtest, whose names the X11 headers' macros (None, Bool) would hide.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "artwork/skin_layout.h"
#include "platform/image.h"
#include "tests/gui/launcher_process.h"
#include "tests/gui/launcher_session.h"
#include "tests/gui/run_command.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x11_probe.h"

extern char** environ;

namespace gui {

namespace {

using namespace std::chrono_literals;

constexpr int BROWSER_X = artwork::BROWSER_LEFT, BROWSER_Y = artwork::BROWSER_TOP;
constexpr int BROWSER_WIDTH = artwork::BROWSER_WIDTH, BROWSER_HEIGHT = artwork::BROWSER_HEIGHT;
const Rgb PAGE{0x12, 0x34, 0x56};

// A login page of one colour whose autofocus field reports every change to the page server.
const std::string LOGIN_PAGE =
    "<html><body style='margin:0;background:#123456'>"
    "<input id=field autofocus style='position:absolute;left:100px;top:100px;width:300px' "
    "oninput=\"fetch('/typed?v='+encodeURIComponent(this.value))\"></body></html>";

std::string Desktop() {
  const char* desktop = std::getenv("VELK_DESKTOP");
  return desktop != nullptr ? desktop : "";
}

std::string Text(const Rgb& c) {
  return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

using test_support::WaitUntil;

long CardinalProperty(::Display* display, ::Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long value = -1;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data != nullptr && count == 1 && format == 32) {
    value = *reinterpret_cast<long*>(data);
  }
  if (data != nullptr) XFree(data);
  return value;
}

// Every viewable window of the whole tree whose _NET_WM_PID is `pid`: client windows carry it,
// wherever a window manager has put them.
void CollectWindowsOf(::Display* display, ::Window window, long pid, bool viewableAbove,
                      std::vector<::Window>& found) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return;
  const bool viewable = viewableAbove && attributes.map_state == IsViewable;
  if (viewable && CardinalProperty(display, window, "_NET_WM_PID") == pid) found.push_back(window);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) {
    CollectWindowsOf(display, children[i], pid, viewable, found);
  }
  if (children != nullptr) XFree(children);
}

// The pixels of one window as it draws them, read from the window itself: a rootless XWayland
// has no root window picture to read.
std::vector<std::uint32_t> WindowPixels(::Display* display, ::Window window, int width,
                                        int height) {
  std::vector<std::uint32_t> pixels;
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[y * width + x] = XGetPixel(image, x, y);
  }
  XDestroyImage(image);
  return pixels;
}

Rgb RgbOf(std::uint32_t pixel) {
  return Rgb{static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
             static_cast<int>(pixel & 0xff)};
}

// A program beside the test (a compositing manager), stopped when the test is done with it.
class Companion {
 public:
  explicit Companion(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
  }
  ~Companion() { Stop(); }
  bool Running() const { return pid_ > 0; }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The desktop's background, as a desktop program sets it: the root window's pixmap, announced in
// _XROOTPMAP_ID, which compositing managers paint beneath every window (a window of the test's
// own would be stacked above the launcher by some of them). The pixmap lives as long as the
// display connection.
void SetDesktopBackgroundOf(::Display* display, unsigned long colour) {
  const ::Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  const Pixmap pixmap = XCreatePixmap(display, root, attributes.width, attributes.height,
                                      DefaultDepth(display, DefaultScreen(display)));
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XSetForeground(display, gc, colour);
  XFillRectangle(display, pixmap, gc, 0, 0, attributes.width, attributes.height);
  XFreeGC(display, gc);
  XSetWindowBackgroundPixmap(display, root, pixmap);
  XClearWindow(display, root);
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
    XChangeProperty(display, root, XInternAtom(display, name, False), XA_PIXMAP, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pixmap), 1);
  }
  XSync(display, False);
}

bool CompositingManagerRuns(::Display* display) {
  return XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False)) != None;
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    background = platform::LoadImageFile(std::string(VELK_ARTWORK_DIR) + "/" +
                                         artwork::SKIN_IMAGE_FILES[artwork::SKIN_BACKGROUND]);
    ASSERT_EQ(background.width, artwork::SKIN_WIDTH);
    ASSERT_EQ(background.height, artwork::SKIN_HEIGHT);
  }

  // Starts the launcher on `loginPage` and waits for its window, which a window manager may have
  // framed: it is found by the launcher's process.
  void Start(const std::string& loginPage = LOGIN_PAGE) {
    pages.SetPage(LOGIN_PATH, loginPage);
    Deployment deployment;
    deployment.deploymentFile = LoginDeploymentFor(pages.HostPort());
    launcher = std::make_unique<LauncherProcess>(deployment);
    ASSERT_TRUE(WaitUntil([&] { return !LauncherWindows().empty(); }, 20s))
        << "stderr: " << launcher->ReadStderr();
    window = LauncherWindows().front();
  }

  // Waits until the login page shows in the browser area where the window is now.
  bool WaitForPage(std::chrono::milliseconds timeout = 20s) {
    return WaitUntil([&] { return PageShowsAt(Place()); }, timeout);
  }

  // Waits up to 5 s until the window has moved by (dx, dy) from `from`; the failure says where
  // it is instead.
  ::testing::AssertionResult MovedBy(const Geometry& from, int dx, int dy) {
    if (WaitUntil(
            [&] {
              const Geometry now = Place();
              return now.x == from.x + dx && now.y == from.y + dy;
            },
            5s)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the launcher is at " << Place().x << "," << Place().y << ", not moved by " << dx
           << "," << dy << " from " << from.x << "," << from.y
           << "; stdout: " << launcher->ReadStdout();
  }

  std::vector<::Window> LauncherWindows() {
    std::vector<::Window> found;
    CollectWindowsOf(x11.display(), DefaultRootWindow(x11.display()), launcher->pid(), true, found);
    return found;
  }

  Geometry Place() { return x11.GetGeometry(window); }

  void SetDesktopBackground(unsigned long colour) { SetDesktopBackgroundOf(x11.display(), colour); }

  // The PNG's colour of a skin pixel.
  Rgb SkinPixel(int x, int y) const {
    return RgbOf(background.pixels[static_cast<std::size_t>(y) * background.width + x]);
  }

  bool PageShowsAt(const Geometry& at) {
    return SameColour(x11.PixelAt(at.x + BROWSER_X + BROWSER_WIDTH / 2, at.y + BROWSER_Y + 20),
                      PAGE, 2);
  }

  // The browser sits at skin point (403, 210): the page's colour fills its area and stops at its
  // edges.
  void ExpectBrowserInPlace(const Geometry& at, const std::string& when) {
    const int left = at.x + BROWSER_X, top = at.y + BROWSER_Y;
    EXPECT_TRUE(SameColour(x11.PixelAt(left, top), PAGE, 2))
        << when << ": " << Text(x11.PixelAt(left, top));
    EXPECT_TRUE(
        SameColour(x11.PixelAt(left + BROWSER_WIDTH - 1, top + BROWSER_HEIGHT - 1), PAGE, 2))
        << when;
    EXPECT_FALSE(SameColour(x11.PixelAt(left - 1, top - 1), PAGE, 2)) << when;
    EXPECT_FALSE(SameColour(x11.PixelAt(left + BROWSER_WIDTH, top + BROWSER_HEIGHT), PAGE, 2))
        << when;
  }

  // Skin pixels away from the browser area, opaque in the PNG: the moon, the crest, the panel.
  void ExpectSkinAsInThePng(const Geometry& at) {
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {260, 260}, {200, 90}, {300, 450}, {700, 120}, {120, 560}, {950, 580}}) {
      const Rgb png = SkinPixel(x, y);
      const Rgb seen = x11.PixelAt(at.x + x, at.y + y);
      // A few per cent of the full range.
      EXPECT_TRUE(SameColour(seen, png, 8))
          << "skin (" << x << ", " << y << "): PNG " << Text(png) << ", screen " << Text(seen);
    }
  }

  X11Probe x11;
  test_support::ScriptedServer pages;
  platform::Image background;
  std::unique_ptr<LauncherProcess> launcher;
  ::Window window = 0;
};

TEST_F(DesktopTest, OneWindowRightSkinFocusedPageAndADragThatCarriesTheBrowser) {
  const std::string desktop = Desktop();
  // The pointer is away from the launcher, so only the keyboard focus can take the keys there.
  x11.MovePointer(2, 2);
  if (desktop.find("picom") != std::string::npos || desktop.find("xfwm4") != std::string::npos) {
    EXPECT_TRUE(WaitUntil([&] { return CompositingManagerRuns(x11.display()); }, 10s))
        << "no compositing manager on " << desktop;
  }
  Start();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(WaitForPage()) << "the login page did not show; stderr: " << launcher->ReadStderr();
  std::this_thread::sleep_for(500ms);
  const Geometry at = Place();
  x11.SaveScreenshot((std::filesystem::temp_directory_path() / "velk-desktop.png").string());

  // One top-level of the launcher, of its main window's class; the host window has none.
  EXPECT_EQ(LauncherWindows().size(), 1u);
  EXPECT_EQ(x11.GetClassName(window), "VELK");
  EXPECT_EQ(at.width, 1000);
  EXPECT_EQ(at.height, 600);

  ExpectSkinAsInThePng(at);
  ExpectBrowserInPlace(at, "at the start");

  // Typing at once, without a click, reaches the login page's focused field.
  RunCommand("xdotool type --delay 40 demo");
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto requests = pages.RequestTargets();
        return !requests.empty() && requests.back() == "/typed?v=demo";
      },
      10s))
      << "last request: " << (pages.RequestTargets().empty() ? "" : pages.RequestTargets().back());

  // A drag by the skin moves the skin and the browser together.
  x11.PressAndMove(at.x + 200, at.y + 300, 120, 60);
  x11.ReleaseButton();
  ASSERT_TRUE(MovedBy(at, 120, 60));
  std::this_thread::sleep_for(300ms);
  // The press and the release reached the launcher once each, also where the window manager
  // moved the window (it holds the pointer meanwhile).
  EXPECT_TRUE(WaitUntil(
      [&] { return launcher->ReadStdout() == "DDDDDDDDDDDDDDDDDN\r\nUUUUUUUUUUUUUUP\r\n"; }, 5s))
      << launcher->ReadStdout() << launcher->ReadStderr();
  const Geometry moved = Place();
  ExpectBrowserInPlace(moved, "after the drag");
  ExpectSkinAsInThePng(moved);
  EXPECT_EQ(LauncherWindows().size(), 1u);
  x11.SaveScreenshot((std::filesystem::temp_directory_path() / "velk-desktop-moved.png").string());
}

// Under a window manager, which moves the window for a drag: a press on the close button, a
// drag, and the release on the same spot of the moved skin closes the launcher. Before that,
// minimising hides the whole launcher and the window manager brings it back with the browser in
// its place.
TEST_F(DesktopTest, AWindowManagerMovesMinimisesAndRestoresTheWholeLauncher) {
  x11.MovePointer(2, 2);
  Start();
  ASSERT_TRUE(WaitForPage()) << "stderr: " << launcher->ReadStderr();
  const ::Window client = window;
  Geometry at = Place();
  x11.Click(at.x + 934, at.y + 135);
  EXPECT_TRUE(WaitUntil([&] { return LauncherWindows().empty(); }, 5s)) << "not minimised";
  EXPECT_TRUE(launcher->IsRunning());
  RunCommand("xdotool windowactivate " + std::to_string(client));
  ASSERT_TRUE(WaitUntil([&] { return LauncherWindows().size() == 1; }, 5s)) << "not restored";
  ASSERT_TRUE(WaitForPage(5s));
  at = Place();
  ExpectBrowserInPlace(at, "after the restore");

  // By the close button, which must not close on the press.
  x11.PressAndMove(at.x + 974, at.y + 135, -60, 40);
  ASSERT_TRUE(MovedBy(at, -60, 40));
  EXPECT_TRUE(launcher->IsRunning()) << "closed before the release";
  x11.ReleaseButton();
  EXPECT_EQ(launcher->WaitForExit(10s), 0) << "stderr: " << launcher->ReadStderr();
}

// The compositing manager stops and starts again while the launcher runs: the transparent parts
// of the skin never turn black, and the skin keeps its colours.
TEST_F(DesktopTest, ACompositorStoppingAndStartingKeepsTheTransparentPartsClear) {
  // A plain window beneath the launcher, so what shows through is known.
  const Geometry screen = x11.GetGeometry(DefaultRootWindow(x11.display()));
  x11.CreateProbeWindow(Geometry{0, 0, screen.width, screen.height});
  x11.MovePointer(2, 2);
  Start();
  ASSERT_TRUE(WaitForPage()) << "stderr: " << launcher->ReadStderr();
  // Transparent pixels of the PNG inside the window's rectangle: right of the crest, below it.
  const std::vector<std::pair<int, int>> clear = {{600, 20}, {800, 40}, {20, 20},
                                                  {990, 20}, {2, 400},  {30, 598}};
  for (const auto& [x, y] : clear) {
    ASSERT_EQ(background.pixels[static_cast<std::size_t>(y) * background.width + x] >> 24, 0u);
  }
  auto expectClear = [&](const std::string& when) {
    std::this_thread::sleep_for(1500ms);
    const Geometry at = Place();
    for (const auto& [x, y] : clear) {
      const Rgb seen = x11.PixelAt(at.x + x, at.y + y);
      EXPECT_EQ(seen.blue, 0xCC) << when << ": skin (" << x << ", " << y << ") shows "
                                 << Text(seen);
    }
    ExpectSkinAsInThePng(at);
    ExpectBrowserInPlace(at, when);
  };
  expectClear("before any compositor");
  for (int round = 0; round < 2; ++round) {
    Companion compositor({"picom", "--backend", "xrender"});
    ASSERT_TRUE(compositor.Running());
    ASSERT_TRUE(WaitUntil([&] { return CompositingManagerRuns(x11.display()); }, 10s));
    expectClear("with the compositor, round " + std::to_string(round));
    compositor.Stop();
    ASSERT_TRUE(WaitUntil([&] { return !CompositingManagerRuns(x11.display()); }, 10s));
    expectClear("after the compositor stopped, round " + std::to_string(round));
  }
  EXPECT_TRUE(launcher->IsRunning());
  EXPECT_EQ(launcher->ReadStdout().find("failed"), std::string::npos);
}

// Under a compositing manager that draws shadows, every fully transparent pixel of the skin's
// rectangle (the notches round the crown, the strip above the right panel) shows the desktop
// behind it as it was before the launcher came: no shadow of the window's rectangle darkens them.
// The desktop is a plain colour where the compositor paints the root's pixmap, and whatever it
// paints itself where it does not (mutter).
TEST_F(DesktopTest, ShadowingCompositorsLeaveTheSkinsTransparentPartsClear) {
  SetDesktopBackground(0x3366CC);
  x11.MovePointer(2, 2);
  ASSERT_TRUE(WaitUntil([&] { return CompositingManagerRuns(x11.display()); }, 10s))
      << "no compositing manager on " << Desktop();
  std::this_thread::sleep_for(500ms);
  const Geometry screen = x11.GetGeometry(DefaultRootWindow(x11.display()));
  const std::vector<Rgb> before = x11.PixelsIn({0, 0, screen.width, screen.height});
  Start();
  ASSERT_TRUE(WaitForPage()) << "stderr: " << launcher->ReadStderr();
  // A compositor repaints after the window's properties and shapes have settled.
  std::this_thread::sleep_for(1500ms);
  const Geometry at = Place();
  x11.SaveScreenshot((std::filesystem::temp_directory_path() / "velk-desktop-shadow.png").string());
  const std::vector<Rgb> shown = x11.PixelsIn({0, 0, screen.width, screen.height});
  ASSERT_EQ(shown.size(), before.size());
  std::size_t transparent = 0, darkened = 0;
  std::string first;
  for (int y = 0; y < artwork::SKIN_HEIGHT; ++y) {
    for (int x = 0; x < artwork::SKIN_WIDTH; ++x) {
      if ((background.pixels[static_cast<std::size_t>(y) * artwork::SKIN_WIDTH + x] >> 24) != 0) {
        continue;
      }
      const int screenX = at.x + x, screenY = at.y + y;
      if (screenX < 0 || screenY < 0 || screenX >= screen.width || screenY >= screen.height) {
        continue;
      }
      ++transparent;
      const std::size_t index = static_cast<std::size_t>(screenY) * screen.width + screenX;
      if (SameColour(shown[index], before[index], 2)) continue;
      if (darkened++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + Text(shown[index]) +
                " over " + Text(before[index]);
      }
    }
  }
  EXPECT_GT(transparent, 10000u) << "the skin has transparent parts to look through";
  EXPECT_EQ(darkened, 0u) << darkened << " of " << transparent
                          << " transparent pixels do not show the desktop, first " << first;
  ExpectSkinAsInThePng(at);
  EXPECT_TRUE(launcher->IsRunning());
}

// Under a Wayland compositor, through XWayland: the compositor places the launcher's window
// itself, and the browser still sits exactly at skin point (403, 210) in it. A rootless XWayland
// has no root picture to read, so the window's own pixels are read.
TEST_F(DesktopTest, UnderXWaylandTheBrowserSitsInItsFrame) {
  Start();
  ASSERT_NE(window, 0u);
  auto pixel = [&](const std::vector<std::uint32_t>& pixels, int x, int y) {
    return RgbOf(pixels[static_cast<std::size_t>(y) * 1000 + x]);
  };
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(WaitUntil(
      [&] {
        pixels = WindowPixels(x11.display(), window, artwork::SKIN_WIDTH, artwork::SKIN_HEIGHT);
        return !pixels.empty() &&
               SameColour(pixel(pixels, BROWSER_X + BROWSER_WIDTH / 2, BROWSER_Y + 20), PAGE, 2);
      },
      20s))
      << "the login page did not show; stderr: " << launcher->ReadStderr();
  std::this_thread::sleep_for(500ms);
  pixels = WindowPixels(x11.display(), window, artwork::SKIN_WIDTH, artwork::SKIN_HEIGHT);
  ASSERT_EQ(pixels.size(), 1000u * 600u);
  EXPECT_EQ(LauncherWindows().size(), 1u);
  EXPECT_TRUE(SameColour(pixel(pixels, BROWSER_X, BROWSER_Y), PAGE, 2));
  EXPECT_TRUE(SameColour(
      pixel(pixels, BROWSER_X + BROWSER_WIDTH - 1, BROWSER_Y + BROWSER_HEIGHT - 1), PAGE, 2));
  EXPECT_FALSE(SameColour(pixel(pixels, BROWSER_X - 1, BROWSER_Y - 1), PAGE, 2));
  EXPECT_FALSE(
      SameColour(pixel(pixels, BROWSER_X + BROWSER_WIDTH, BROWSER_Y + BROWSER_HEIGHT), PAGE, 2));
  for (const auto& [x, y] :
       std::vector<std::pair<int, int>>{{260, 260}, {200, 90}, {300, 450}, {700, 120}}) {
    EXPECT_TRUE(SameColour(pixel(pixels, x, y), SkinPixel(x, y), 8))
        << "skin (" << x << ", " << y << "): PNG " << Text(SkinPixel(x, y)) << ", window "
        << Text(pixel(pixels, x, y));
  }
  EXPECT_TRUE(launcher->IsRunning());
}

// On a 2560 x 1600 screen at a display scale of 2 (GDK_SCALE=2), with the font resolution halved
// (GDK_DPI_SCALE=0.5): the launcher draws its double-density skin, sharp where the 1x art
// enlarged would be soft, in twice the device pixels of the design's layout, and the page fills
// the whole browser area.
TEST_F(DesktopTest, AtDisplayScaleTwoTheSkinIsTheDoubleDensityArtAndThePageFillsItsArea) {
  const platform::Image dense =
      platform::LoadImageFile(std::string(VELK_ARTWORK_DIR) + "/" +
                              artwork::SKIN_DENSE_IMAGE_FILES[artwork::SKIN_BACKGROUND]);
  ASSERT_EQ(dense.width, 2000);
  ASSERT_EQ(dense.height, 1200);
  // The page: one box of the browser area's size in CSS pixels, over another colour.
  Start(
      "<html><body style='margin:0;background:#654321'><div style='position:absolute;"
      "left:0;top:0;width:580px;height:350px;background:#123456'></div></body></html>");
  ASSERT_NE(window, 0u);
  // X11 counts device pixels: twice the design's size.
  const Geometry at = Place();
  EXPECT_EQ(at.width, 2000);
  EXPECT_EQ(at.height, 1200);
  const int left = at.x + 2 * BROWSER_X, top = at.y + 2 * BROWSER_Y;
  const int right = left + 2 * BROWSER_WIDTH - 1, bottom = top + 2 * BROWSER_HEIGHT - 1;
  ASSERT_TRUE(WaitUntil([&] { return SameColour(x11.PixelAt(left + 40, top + 40), PAGE, 2); }, 20s))
      << "stderr: " << launcher->ReadStderr();
  std::this_thread::sleep_for(500ms);
  x11.SaveScreenshot((std::filesystem::temp_directory_path() / "velk-desktop-scale2.png").string());
  // The page's box fills the area to its last pixel, and the skin is around it.
  EXPECT_TRUE(SameColour(x11.PixelAt(left, top), PAGE, 2)) << Text(x11.PixelAt(left, top));
  EXPECT_TRUE(SameColour(x11.PixelAt(right, bottom), PAGE, 2)) << Text(x11.PixelAt(right, bottom));
  EXPECT_TRUE(SameColour(x11.PixelAt(right - 10, top + 10), PAGE, 2));
  EXPECT_TRUE(SameColour(x11.PixelAt(left + 10, bottom - 10), PAGE, 2));
  EXPECT_FALSE(SameColour(x11.PixelAt(left - 1, top - 1), PAGE, 2));
  EXPECT_FALSE(SameColour(x11.PixelAt(right + 1, bottom + 1), PAGE, 2));

  // The title's letters and the crest, where the 2x art has detail that the 1x art enlarged
  // smooths away: the screen shows the 2x art's pixels.
  const Geometry area{140, 150, 520, 110};
  const std::vector<Rgb> shown =
      x11.PixelsIn({at.x + area.x, at.y + area.y, area.width, area.height});
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(area.width * area.height));
  double fromDense = 0, fromEnlarged = 0;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const Rgb seen = shown[static_cast<std::size_t>(y) * area.width + x];
      const Rgb twice =
          RgbOf(dense.pixels[static_cast<std::size_t>(area.y + y) * 2000 + area.x + x]);
      const Rgb once = SkinPixel((area.x + x) / 2, (area.y + y) / 2);
      fromDense += std::abs(seen.red - twice.red) + std::abs(seen.green - twice.green) +
                   std::abs(seen.blue - twice.blue);
      fromEnlarged += std::abs(seen.red - once.red) + std::abs(seen.green - once.green) +
                      std::abs(seen.blue - once.blue);
    }
  }
  const double pixels = area.width * area.height;
  EXPECT_LT(fromDense / pixels, 2.0) << "the screen is not the 2x art";
  EXPECT_GT(fromEnlarged / pixels, 2 * fromDense / pixels + 1.0)
      << "the 1x art enlarged would look the same";
  EXPECT_TRUE(launcher->IsRunning());
}

}  // namespace
}  // namespace gui
