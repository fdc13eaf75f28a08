// The skinned main window on a real X server: where it is, what it shows, what it lets through,
// how the desktop sees it, and how it ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "launcher/skin.h"
#include "platform/image.h"
#include "tests/gui/launcher_process.h"
#include "tests/support/x11_probe.h"

namespace gui {

using test_support::Geometry;
using test_support::Rgb;
using test_support::X11Probe;

namespace {

using namespace std::chrono_literals;

constexpr auto WINDOW_TIMEOUT = 20s;

// The composed skin, as the launcher should show it, from the same artwork files.
platform::Surface ExpectedSkin() {
  for (int image = 0; image < SKIN_IMAGE_COUNT; ++image) {
    g_skinImages[image] =
        platform::LoadImageFile(std::string(VELK_ARTWORK_DIR) + "/" + SKIN_IMAGE_FILES[image]);
  }
  const platform::Image& background = g_skinImages[SKIN_BACKGROUND];
  platform::Surface surface(background.width, background.height);
  ComposeSkin(surface);
  return surface;
}

class SkinWindowTest : public ::testing::Test {
 protected:
  ::Window WaitForMainWindow() {
    auto window = x11.WaitForWindow("VELK", WINDOW_TIMEOUT);
    EXPECT_TRUE(window.has_value()) << "no VELK window; stderr: " << launcher->ReadStderr();
    // Give the first paint a moment to reach the screen.
    std::this_thread::sleep_for(300ms);
    return window.value_or(0);
  }

  X11Probe x11;
  std::unique_ptr<LauncherProcess> launcher = std::make_unique<LauncherProcess>();
};

TEST_F(SkinWindowTest, IsCentredAtTheSkinSizeWithClassTitleAndNoFrame) {
  const ::Window window = WaitForMainWindow();
  ASSERT_NE(window, 0u);
  const Geometry geometry = x11.GetGeometry(window);
  EXPECT_EQ(geometry.width, 1000);
  EXPECT_EQ(geometry.height, 600);
  // The screen is 1280 x 800.
  EXPECT_EQ(geometry.x, (1280 - 1000) / 2);
  EXPECT_EQ(geometry.y, (800 - 600) / 2);

  EXPECT_EQ(x11.GetClassName(window), "VELK");
  EXPECT_EQ(x11.GetInstanceName(window), "VELK");
  EXPECT_EQ(x11.GetTitle(window), "Velkaran");
  // A window manager would draw neither caption nor border.
  EXPECT_EQ(x11.GetMotifDecorations(window), 0);
  // It keeps its taskbar entry.
  EXPECT_FALSE(x11.HasNetWmState(window, "_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST_F(SkinWindowTest, ShowsTheComposedSkinAndPassesClicksThroughTransparentPixels) {
  const platform::Surface skin = ExpectedSkin();
  ASSERT_EQ(skin.width, 1000);
  // A window beneath the launcher receives what falls through the skin.
  const ::Window probe = x11.CreateProbeWindow({0, 0, 1280, 800});
  const ::Window window = WaitForMainWindow();
  ASSERT_NE(window, 0u);
  const Geometry geometry = x11.GetGeometry(window);

  // Opaque points of every layer outside the browser area: background art, both glyphs, a
  // plate, every label.
  int compared = 0;
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{200, 300},
                                                             {700, 585},
                                                             {974, 135},
                                                             {934, 135},
                                                             {420, 170},
                                                             {470, 181},
                                                             {620, 181},
                                                             {760, 181},
                                                             {910, 181},
                                                             {60, 560}}) {
    const std::uint32_t pixel = skin.At(x, y);
    if ((pixel >> 24) != 255) continue;
    ++compared;
    const Rgb shown = x11.PixelAt(geometry.x + x, geometry.y + y);
    EXPECT_NEAR(shown.red, static_cast<int>((pixel >> 16) & 0xFF), 2) << "at " << x << "," << y;
    EXPECT_NEAR(shown.green, static_cast<int>((pixel >> 8) & 0xFF), 2) << "at " << x << "," << y;
    EXPECT_NEAR(shown.blue, static_cast<int>(pixel & 0xFF), 2) << "at " << x << "," << y;
  }
  EXPECT_GE(compared, 6) << "the artwork has too few opaque sample points";

  // Find a fully transparent pixel of the skin and click it.
  std::optional<std::pair<int, int>> hole;
  for (int y = 0; y < skin.height && !hole; y += 3) {
    for (int x = 0; x < skin.width && !hole; x += 3) {
      if ((skin.At(x, y) >> 24) == 0) hole = std::make_pair(x, y);
    }
  }
  ASSERT_TRUE(hole.has_value()) << "the skin has no transparent pixel";
  const Rgb beneath = x11.PixelAt(geometry.x + hole->first, geometry.y + hole->second);
  EXPECT_EQ(beneath.blue, 0xCC) << "the probe window's colour shows through";
  x11.Click(geometry.x + hole->first, geometry.y + hole->second);
  const auto press = x11.WaitForButtonPress(probe, 5s);
  ASSERT_TRUE(press.has_value()) << "the click did not reach the window beneath";
  EXPECT_EQ(press->first, geometry.x + hole->first);
  EXPECT_EQ(press->second, geometry.y + hole->second);
  EXPECT_TRUE(launcher->IsRunning());
}

TEST_F(SkinWindowTest, ExitsWithZeroAfterACloseRequest) {
  const ::Window window = WaitForMainWindow();
  ASSERT_NE(window, 0u);
  x11.SendDeleteWindow(window);
  EXPECT_EQ(launcher->WaitForExit(10s), 0);
  EXPECT_TRUE(x11.FindWindowsByClass("VELK").empty());
}

TEST(SkinWindowWithoutBackground, NoSkinWindowIsMadeAndTheLauncherEndsOnceToldSo) {
  Deployment deployment;
  deployment.missingArtwork = {"bg.png"};
  LauncherProcess launcher(deployment);
  X11Probe x11;
  // Only the message shows (failure_test.cc looks at it); the skin is never pushed.
  EXPECT_TRUE(x11.WaitForWindowTitled("Velkaran", WINDOW_TIMEOUT).has_value())
      << "stderr: " << launcher.ReadStderr();
  EXPECT_TRUE(x11.FindWindowsByClass("VELK").empty());
  EXPECT_EQ(launcher.ReadStdout().find("failed"), std::string::npos);
  x11.SendDeleteWindow(*x11.WaitForWindowTitled("Velkaran", 1s));
  EXPECT_EQ(launcher.WaitForExit(10s), 2) << "stderr: " << launcher.ReadStderr();
}

}  // namespace
}  // namespace gui
