// One launcher per player and deployment, on a real X server and the session's real bus: a second
// start from the same folder brings the running launcher to the front and ends with 0; a start
// from another folder, or one without a session bus, runs a launcher of its own. The front is
// checked on a bare X server (stacking and input focus) and under openbox, where minimising
// really iconifies and the window manager activates windows.

#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "tests/gui/launcher_process.h"
#include "tests/support/wait_until.h"
#include "tests/support/x11_probe.h"

namespace gui {

using test_support::Geometry;
using test_support::X11Probe;

namespace {

using namespace std::chrono_literals;

// The minimise glyph, in skin coordinates.
constexpr int MINIMIZE_X = 934, MINIMIZE_Y = 135;

using test_support::WaitUntil;

// Launchers without their engine: the front and the second start do not need the browser, and
// the skin shows at once.
Deployment SkinOnly(std::vector<std::string> environment = {}) {
  Deployment deployment;
  deployment.withEngineModule = false;
  deployment.environment = std::move(environment);
  return deployment;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (cover != 0) XDestroyWindow(x11.display(), cover);
    x11.Sync();
  }

  // A plain top-level window over the whole screen, mapped above everything.
  ::Window Cover() {
    ::Display* display = x11.display();
    cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                static_cast<unsigned>(DisplayWidth(display, 0)),
                                static_cast<unsigned>(DisplayHeight(display, 0)), 0, 0, 0x406080);
    XMapRaised(display, cover);
    XSync(display, False);
    return cover;
  }

  // True when `upper` lies above `lower` among the root's children.
  bool IsAbove(::Window upper, ::Window lower) {
    const std::vector<::Window> stack = x11.ViewableTopLevels();
    const auto top = std::find(stack.begin(), stack.end(), upper);
    const auto bottom = std::find(stack.begin(), stack.end(), lower);
    return top != stack.end() && bottom != stack.end() && top > bottom;
  }

  ::Window FocusedWindow() {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x11.display(), &focus, &revert);
    return focus;
  }

  X11Probe x11;
  ::Window cover = 0;
};

TEST_F(SingleInstanceTest, ASecondStartRaisesAndFocusesTheFirstAndEndsWithZero) {
  LauncherProcess first(SkinOnly());
  const auto window = x11.WaitForWindow("VELK", 20s);
  ASSERT_TRUE(window.has_value()) << first.ReadStderr();
  // The start ends with the launcher taking the focus, which raises its window once more; the
  // cover goes over it only after that.
  ASSERT_TRUE(WaitUntil([&] { return FocusedWindow() == *window; }, 5s)) << "never focused";
  Cover();
  ASSERT_FALSE(IsAbove(*window, cover));

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(first.StartAgain(10s), 0) << first.ReadAgainStderr();
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(WaitUntil([&] { return IsAbove(*window, cover); }, 5s)) << "not raised";
  EXPECT_TRUE(WaitUntil([&] { return FocusedWindow() == *window; }, 5s)) << "not focused";
  EXPECT_EQ(x11.FindWindowsByClass("VELK").size(), 1u) << "the second start showed a window";
  EXPECT_TRUE(first.IsRunning());
  std::fprintf(
      stderr, "second start ended after %lld ms\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

TEST_F(SingleInstanceTest, ASecondStartShowsAMinimisedFirstAgain) {
  LauncherProcess first(SkinOnly());
  const auto window = x11.WaitForWindow("VELK", 20s);
  ASSERT_TRUE(window.has_value()) << first.ReadStderr();
  std::this_thread::sleep_for(300ms);
  const Geometry origin = x11.GetGeometry(*window);
  x11.Click(origin.x + MINIMIZE_X, origin.y + MINIMIZE_Y);
  ASSERT_TRUE(x11.WaitForNoWindow("VELK", 5s));

  EXPECT_EQ(first.StartAgain(10s), 0) << first.ReadAgainStderr();
  const auto shown = x11.WaitForWindow("VELK", 5s);
  ASSERT_TRUE(shown.has_value()) << "the minimised launcher was not restored";
  EXPECT_EQ(*shown, *window);
  EXPECT_EQ(x11.GetGeometry(*shown).x, origin.x) << "it comes back where it was";
  EXPECT_EQ(x11.GetGeometry(*shown).y, origin.y);
  EXPECT_TRUE(WaitUntil([&] { return FocusedWindow() == *window; }, 5s)) << "not focused";
  // And its skin works again.
  x11.Click(origin.x + MINIMIZE_X, origin.y + MINIMIZE_Y);
  EXPECT_TRUE(x11.WaitForNoWindow("VELK", 5s));
}

TEST_F(SingleInstanceTest, AnotherDeploymentFolderRunsALauncherOfItsOwn) {
  LauncherProcess first(SkinOnly());
  ASSERT_TRUE(x11.WaitForWindow("VELK", 20s).has_value()) << first.ReadStderr();
  LauncherProcess other(SkinOnly());
  EXPECT_TRUE(WaitUntil([&] { return x11.FindWindowsByClass("VELK").size() == 2; }, 20s))
      << other.ReadStderr();
  EXPECT_TRUE(first.IsRunning());
  EXPECT_TRUE(other.IsRunning());
}

TEST_F(SingleInstanceTest, WithoutASessionBusEachStartRunsAlone) {
  const std::vector<std::string> noBus = {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"};
  LauncherProcess first(SkinOnly(noBus));
  ASSERT_TRUE(x11.WaitForWindow("VELK", 20s).has_value()) << first.ReadStderr();
  EXPECT_NE(first.ReadStderr().find("runs alone"), std::string::npos) << first.ReadStderr();
  // The second start does not end: it is a launcher of its own (it is killed after the wait).
  EXPECT_EQ(first.StartAgain(3s, noBus), std::nullopt);
  EXPECT_NE(first.ReadAgainStderr().find("runs alone"), std::string::npos)
      << first.ReadAgainStderr();
  EXPECT_TRUE(first.IsRunning());
}

// Under openbox (the harness starts it: VELK_DESKTOP=openbox) the launcher's windows are framed,
// so they are found by their client windows in the window manager's list.
class SingleInstanceUnderOpenboxTest : public SingleInstanceTest {
 protected:
  void SetUp() override {
    ASSERT_NE(RootWindowProperty("_NET_SUPPORTING_WM_CHECK"), 0u) << "no window manager runs";
  }

  // A window-valued property of the root window, or 0.
  ::Window RootWindowProperty(const char* name) {
    ::Display* display = x11.display();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window value = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False),
                           0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && count == 1) {
      value = *reinterpret_cast<::Window*>(data);
    }
    if (data != nullptr) XFree(data);
    return value;
  }

  // The managed client window of the class, or 0.
  ::Window ManagedWindow(const std::string& windowClass) {
    ::Display* display = x11.display();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window found = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_CLIENT_LIST", False), 0, 1024, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
      const auto* clients = reinterpret_cast<::Window*>(data);
      for (unsigned long i = 0; i < count && found == 0; ++i) {
        if (x11.GetClassName(clients[i]) == windowClass) found = clients[i];
      }
    }
    if (data != nullptr) XFree(data);
    return found;
  }
};

TEST_F(SingleInstanceUnderOpenboxTest, ASecondStartRestoresAnIconifiedFirstAndActivatesIt) {
  LauncherProcess first(SkinOnly());
  ASSERT_TRUE(WaitUntil([&] { return ManagedWindow("VELK") != 0; }, 20s)) << first.ReadStderr();
  const ::Window window = ManagedWindow("VELK");
  ASSERT_TRUE(WaitUntil([&] { return RootWindowProperty("_NET_ACTIVE_WINDOW") == window; }, 5s));
  std::this_thread::sleep_for(300ms);
  const Geometry origin = x11.GetGeometry(window);
  x11.Click(origin.x + MINIMIZE_X, origin.y + MINIMIZE_Y);
  ASSERT_TRUE(WaitUntil([&] { return x11.HasNetWmState(window, "_NET_WM_STATE_HIDDEN"); }, 5s))
      << "openbox did not iconify it";

  EXPECT_EQ(first.StartAgain(10s), 0) << first.ReadAgainStderr();
  EXPECT_TRUE(WaitUntil([&] { return !x11.HasNetWmState(window, "_NET_WM_STATE_HIDDEN"); }, 5s))
      << "still iconified";
  EXPECT_TRUE(WaitUntil([&] { return RootWindowProperty("_NET_ACTIVE_WINDOW") == window; }, 5s))
      << "not the active window";
  EXPECT_EQ(ManagedWindow("VELK"), window) << "one launcher window, the first's";
}

}  // namespace
}  // namespace gui
