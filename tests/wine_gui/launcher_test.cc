// The Windows launcher under Wine, seen from the X server Wine draws on: the skin's pixels, the
// cursor over a link button, a link button's click reaching the prefix's web handler, the drag,
// minimising, the About dialog from its accelerator, closing, a second start, and the line that
// says why there is no browser. Each case has its own Wine prefix and launcher folder; the X
// server and HOME are the session's (scripts/xvfb-session.sh).

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

// After GoogleTest, whose names Xlib's macros (None, Bool) would rewrite.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "artwork/skin_layout.h"
#include "tests/support/wait_until.h"
#include "tests/support/x11_probe.h"
#include "tests/wine_gui/wine_launcher.h"

namespace {

using namespace std::chrono_literals;
using namespace artwork;
using test_support::Geometry;
using test_support::Rgb;
using test_support::X11Probe;
using wine_gui::WineDeployment;
using wine_gui::WineLauncher;

// Wine's first start in a fresh prefix copy starts its server and desktop process too.
constexpr auto START_TIMEOUT = 60s;
constexpr auto STEP_TIMEOUT = 15s;

constexpr const char* WINDOW_TITLE = "Velkaran";
constexpr const char* ABOUT_TITLE = "关于 velk";
// The browser's host window, an owned window of the skin's on Windows.
constexpr const char* HOST_TITLE = "ZiVoz";
// Wine names its X windows' class after the program.
constexpr const char* LAUNCHER_CLASS = "velk-launcher.exe";

// bg.png as the launcher reads it: straight RGBA rows.
struct Background {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
  int Alpha(int x, int y) const { return rgba[(y * width + x) * 4 + 3]; }
  Rgb Colour(int x, int y) const {
    const unsigned char* pixel = &rgba[(y * width + x) * 4];
    return {pixel[0], pixel[1], pixel[2]};
  }
};

Background LoadBackground() {
  Background background;
  GError* error = nullptr;
  const std::string path = wine_gui::SourcePath("artwork/bg.png");
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (pixbuf == nullptr) {
    ADD_FAILURE() << "cannot read " << path << ": " << (error ? error->message : "?");
    if (error != nullptr) g_error_free(error);
    return background;
  }
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  background.width = gdk_pixbuf_get_width(rgba);
  background.height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  for (int y = 0; y < background.height; ++y) {
    background.rgba.insert(background.rgba.end(), pixels + y * stride,
                           pixels + y * stride + background.width * 4);
  }
  g_object_unref(rgba);
  g_object_unref(pixbuf);
  return background;
}

// The parts of the skin that bg.png alone does not show: the button plates and their labels,
// the two window controls, and the browser area.
bool PaintedOver(int x, int y) {
  const auto inside = [x, y](int left, int top, int width, int height) {
    return x >= left && x < left + width && y >= top && y < top + height;
  };
  for (int plate = 0; plate < PLATE_COUNT; ++plate) {
    if (inside(PLATE_FIRST_LEFT + plate * PLATE_STEP, PLATE_TOP, PLATE_WIDTH, PLATE_HEIGHT)) {
      return true;
    }
  }
  return inside(CLOSE_LEFT, GLYPH_TOP, GLYPH_SIZE, GLYPH_SIZE) ||
         inside(MINIMIZE_LEFT, GLYPH_TOP, GLYPH_SIZE, GLYPH_SIZE) ||
         inside(BROWSER_LEFT, BROWSER_TOP, BROWSER_WIDTH, BROWSER_HEIGHT);
}

// The centre of button plate `plate`, in skin coordinates; plate 0 is 官网.
std::pair<int, int> PlateCentre(int plate) {
  return {PLATE_FIRST_LEFT + plate * PLATE_STEP + PLATE_WIDTH / 2, PLATE_TOP + PLATE_HEIGHT / 2};
}

class WineLauncherTest : public ::testing::Test {
 protected:
  // The skin's window and its place on the screen.
  struct Skin {
    ::Window window = 0;
    Geometry where;
    // The screen point of a point in skin coordinates.
    int X(int skinX) const { return where.x + skinX; }
    int Y(int skinY) const { return where.y + skinY; }
  };

  // Starts the launcher and waits for its skin window; fails the test when none shows, and the
  // window is 0 then.
  Skin StartAndFindSkin(WineLauncher& launcher) {
    // The X server may still hold the windows of the case before, whose Wine processes have
    // just been ended.
    EXPECT_TRUE(probe_.WaitForNoWindow(LAUNCHER_CLASS, STEP_TIMEOUT));
    launcher.Start();
    // Wine may make the skin's X window anew when the window becomes layered, so the window
    // counts once the skin is drawn in it.
    const auto [x, y] = PlainSkinPoint();
    Skin found;
    const bool shown = test_support::WaitUntil(
        [&] {
          const std::vector<::Window> windows = probe_.FindWindowsByTitle(WINDOW_TITLE);
          if (windows.empty()) return false;
          const Geometry where = probe_.GetGeometry(windows.front());
          if (where.width != SKIN_WIDTH || where.height != SKIN_HEIGHT) return false;
          found = {windows.front(), where};
          return test_support::SameColour(probe_.PixelAt(where.x + x, where.y + y),
                                          background_.Colour(x, y));
        },
        START_TIMEOUT);
    if (!shown) {
      ADD_FAILURE() << "no skin window titled " << WINDOW_TITLE << "; the log says:\n"
                    << launcher.ReadLog();
      return {};
    }
    return found;
  }

  // Waits until the launcher's diagnostic log holds `text`, and leaves in `log` what it held
  // last.
  bool WaitForLogLine(WineLauncher& launcher, const std::string& text, std::string& log,
                      std::chrono::milliseconds timeout) {
    return test_support::WaitUntil(
        [&] {
          log = launcher.ReadLog();
          return log.find(text) != std::string::npos;
        },
        timeout);
  }

  // A point of the skin where bg.png is opaque and nothing is painted over it, for pressing on
  // the skin itself.
  std::pair<int, int> PlainSkinPoint() {
    for (int y = SKIN_HEIGHT / 2; y < SKIN_HEIGHT; y += 5) {
      for (int x = 20; x < BROWSER_LEFT - 20; x += 5) {
        if (background_.Alpha(x, y) == 255 && !PaintedOver(x, y)) return {x, y};
      }
    }
    ADD_FAILURE() << "bg.png has no opaque point to press on";
    return {0, 0};
  }

  X11Probe probe_;
  Background background_ = LoadBackground();
};

TEST_F(WineLauncherTest, TheSkinShowsBackgroundPixelsAndTheScreenThroughItsTransparentOnes) {
  ASSERT_EQ(background_.width, SKIN_WIDTH);
  ASSERT_EQ(background_.height, SKIN_HEIGHT);
  // A backdrop of a colour of its own below everything: Wine draws nothing on the root window.
  const ::Window backdrop = probe_.CreateProbeWindow({0, 0, 1280, 800});
  const Rgb backdropColour{0x33, 0x66, 0xCC};
  WineLauncher launcher;
  const Skin skin = StartAndFindSkin(launcher);
  ASSERT_NE(skin.window, 0u);
  const Geometry where = probe_.GetGeometry(skin.window);
  ASSERT_EQ(where.width, SKIN_WIDTH);
  ASSERT_EQ(where.height, SKIN_HEIGHT);

  // Each pixel of bg.png that is opaque and not painted over shows as it is; each fully
  // transparent one shows the root window. Drawing may take a moment after the window maps.
  int wrong = 0;
  std::string first;
  const bool drawn = test_support::WaitUntil(
      [&] {
        const std::vector<Rgb> shown = probe_.PixelsIn(where);
        if (shown.size() != static_cast<std::size_t>(SKIN_WIDTH * SKIN_HEIGHT)) return false;
        wrong = 0;
        first.clear();
        for (int y = 0; y < SKIN_HEIGHT; ++y) {
          for (int x = 0; x < SKIN_WIDTH; ++x) {
            const int alpha = background_.Alpha(x, y);
            if ((alpha != 255 && alpha != 0) || PaintedOver(x, y)) continue;
            const Rgb expected = alpha == 255 ? background_.Colour(x, y) : backdropColour;
            const Rgb& seen = shown[y * SKIN_WIDTH + x];
            if (test_support::SameColour(seen, expected)) continue;
            if (wrong++ == 0) {
              first = "(" + std::to_string(x) + ", " + std::to_string(y) +
                      "): " + std::to_string(seen.red) + "," + std::to_string(seen.green) + "," +
                      std::to_string(seen.blue) + " instead of " + std::to_string(expected.red) +
                      "," + std::to_string(expected.green) + "," + std::to_string(expected.blue);
            }
          }
        }
        return wrong == 0;
      },
      STEP_TIMEOUT);
  EXPECT_TRUE(drawn) << wrong << " pixels differ, the first at " << first;

  // A press on a transparent pixel goes through the skin to what is below it.
  int clear = 0;
  while (clear < SKIN_HEIGHT && background_.Alpha(0, clear) != 0) ++clear;
  ASSERT_LT(clear, SKIN_HEIGHT) << "bg.png's left edge has no transparent pixel";
  probe_.Click(where.x, where.y + clear);
  EXPECT_EQ(probe_.WaitForButtonPress(backdrop, STEP_TIMEOUT),
            std::make_optional(std::make_pair(where.x, where.y + clear)));
  EXPECT_TRUE(launcher.IsRunning());
}

}  // namespace

namespace {

// What window_probe.exe says of the window titled `title`, by label ("iconic" -> "0"; "child"
// lines joined by line ends); nothing when there is no such window.
std::optional<std::vector<std::pair<std::string, std::string>>> AskWindows(
    WineLauncher& launcher, const std::string& title) {
  const std::optional<std::string> output = launcher.RunProgram(
      {wine_gui::WindowsBuildPath("tests/windows/window_probe.exe"), title}, STEP_TIMEOUT);
  if (!output) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t start = 0;
  while (start < output->size()) {
    std::size_t end = output->find('\n', start);
    if (end == std::string::npos) end = output->size();
    std::string line = output->substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t space = line.find(' ');
    if (space != std::string::npos)
      lines.emplace_back(line.substr(0, space), line.substr(space + 1));
    start = end + 1;
  }
  return lines;
}

std::string Said(const std::vector<std::pair<std::string, std::string>>& lines,
                 const std::string& label) {
  std::string joined;
  for (const auto& [key, value] : lines) {
    if (key != label) continue;
    if (!joined.empty()) joined += "\n";
    joined += value;
  }
  return joined;
}

// The arguments a recorder wrote ("\0" after each), or nothing until its file exists.
std::optional<std::vector<std::string>> RecordedArguments(const std::string& file) {
  if (!std::filesystem::exists(file)) return std::nullopt;
  const std::string content = wine_gui::ReadWholeFile(file);
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find('\0', start);
    if (end == std::string::npos) break;
    arguments.push_back(content.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

std::string RecorderPath() {
  return wine_gui::WindowsBuildPath("tests/support/argv_recorder.exe");
}

// A deployment file naming hosts of the test's own, so the expected addresses do not depend on
// the build's built-in ones. Nothing is ever fetched from them.
constexpr const char* TEST_HOSTS =
    "[hosts]\r\nhome=home.test.example\r\npayment=pay.test.example\r\n"
    "login=login.test.example\r\ngame=game.test.example\r\n";
constexpr const char* TEST_HOME_PAGE = "https://home.test.example/velk";
constexpr const char* TEST_GAME_PAGE = "http://game.test.example/velk-comm-new/index.html";

// Waits until the recorder has written `file`, in the case's folder; the arguments it recorded,
// or nothing when it was not started in time.
std::optional<std::vector<std::string>> WaitForRecordedArguments(const WineLauncher& launcher,
                                                                 const std::string& file) {
  std::optional<std::vector<std::string>> arguments;
  test_support::WaitUntil(
      [&] { return (arguments = RecordedArguments(launcher.root() + "/" + file)).has_value(); },
      START_TIMEOUT);
  return arguments;
}

// The test's hosts, with the recorder as the prefix's web handler, writing "handler-argv".
WineDeployment HandlerDeployment() {
  WineDeployment deployment;
  deployment.deploymentFile = TEST_HOSTS;
  deployment.urlHandler = RecorderPath();
  deployment.environment = {"VELK_RECORD_ARGV={root}/handler-argv"};
  return deployment;
}

// Presses the keys of `keysyms` in order, holding each, then releases them the other way round.
void PressChord(X11Probe& probe, const std::vector<unsigned long>& keysyms) {
  for (unsigned long keysym : keysyms) {
    XTestFakeKeyEvent(probe.display(), XKeysymToKeycode(probe.display(), keysym), True,
                      CurrentTime);
    XSync(probe.display(), False);
    std::this_thread::sleep_for(30ms);
  }
  for (auto keysym = keysyms.rbegin(); keysym != keysyms.rend(); ++keysym) {
    XTestFakeKeyEvent(probe.display(), XKeysymToKeycode(probe.display(), *keysym), False,
                      CurrentTime);
    XSync(probe.display(), False);
    std::this_thread::sleep_for(30ms);
  }
}

TEST_F(WineLauncherTest, TheHandShowsOverALinkButtonAndTheArrowOverTheSkin) {
  WineLauncher launcher;
  const Skin skin = StartAndFindSkin(launcher);
  ASSERT_NE(skin.window, 0u);
  const auto [plainX, plainY] = PlainSkinPoint();
  const auto [linkX, linkY] = PlateCentre(0);
  // Wine names the system cursors after the X cursor font's: the hand is "hand2".
  for (int round = 0; round < 2; ++round) {
    probe_.MovePointer(skin.X(plainX), skin.Y(plainY));
    probe_.MovePointer(skin.X(plainX) + 1, skin.Y(plainY));
    EXPECT_TRUE(
        test_support::WaitUntil([&] { return probe_.CursorName() != "hand2"; }, STEP_TIMEOUT))
        << "the hand over the plain skin";
    probe_.MovePointer(skin.X(linkX), skin.Y(linkY));
    probe_.MovePointer(skin.X(linkX) + 1, skin.Y(linkY));
    EXPECT_TRUE(
        test_support::WaitUntil([&] { return probe_.CursorName() == "hand2"; }, STEP_TIMEOUT))
        << "over 官网 the cursor is \"" << probe_.CursorName() << "\"";
  }
}

TEST_F(WineLauncherTest, TheHomeButtonHandsTheHomePageToTheWebHandlerAndTheLauncherStays) {
  WineLauncher launcher(HandlerDeployment());
  const Skin skin = StartAndFindSkin(launcher);
  ASSERT_NE(skin.window, 0u);
  const auto [x, y] = PlateCentre(0);
  probe_.Click(skin.X(x), skin.Y(y));
  const auto arguments = WaitForRecordedArguments(launcher, "handler-argv");
  ASSERT_TRUE(arguments.has_value()) << "the web handler was not started; the log says:\n"
                                     << launcher.ReadLog();
  ASSERT_EQ(arguments->size(), 2u);
  EXPECT_EQ((*arguments)[1], TEST_HOME_PAGE);
  EXPECT_TRUE(launcher.IsRunning());
}

TEST_F(WineLauncherTest, DraggingTheSkinMovesTheWindowByThePointersOffset) {
  WineLauncher launcher;
  const Skin skin = StartAndFindSkin(launcher);
  ASSERT_NE(skin.window, 0u);
  const Geometry before = skin.where;
  const auto [x, y] = PlainSkinPoint();
  // In steps, as a hand moves, ending 70 right and 45 down.
  probe_.PressAndMove(skin.X(x), skin.Y(y), 70, 45);
  probe_.ReleaseButton();
  Geometry after;
  EXPECT_TRUE(test_support::WaitUntil(
      [&] {
        after = probe_.GetGeometry(skin.window);
        return after.x == before.x + 70 && after.y == before.y + 45;
      },
      STEP_TIMEOUT))
      << "from (" << before.x << ", " << before.y << ") to (" << after.x << ", " << after.y
      << "), pressed at (" << x << ", " << y << ") of the skin; running: " << launcher.IsRunning()
      << "; the log says:\n"
      << launcher.ReadLog();
  EXPECT_EQ(after.width, SKIN_WIDTH);
  EXPECT_EQ(after.height, SKIN_HEIGHT);
}

TEST_F(WineLauncherTest, MinimisedASecondStartBringsTheFirstBackAndEndsWithZero) {
  WineLauncher launcher;
  const Skin skin = StartAndFindSkin(launcher);
  ASSERT_NE(skin.window, 0u);
  probe_.Click(skin.X(MINIMIZE_LEFT + GLYPH_SIZE / 2), skin.Y(GLYPH_TOP + GLYPH_SIZE / 2));
  EXPECT_TRUE(test_support::WaitUntil(
      [&] {
        const auto state = AskWindows(launcher, WINDOW_TITLE);
        return state && Said(*state, "iconic") == "1";
      },
      STEP_TIMEOUT))
      << "the minimise glyph did not minimise the launcher";

  EXPECT_EQ(launcher.StartAgain(START_TIMEOUT), std::optional<int>(0));
  EXPECT_TRUE(test_support::WaitUntil(
      [&] {
        const auto state = AskWindows(launcher, WINDOW_TITLE);
        return state && Said(*state, "iconic") == "0" && Said(*state, "visible") == "1" &&
               Said(*state, "foreground") == "1";
      },
      STEP_TIMEOUT))
      << "the second start did not bring the first launcher forward";
  EXPECT_TRUE(probe_.WaitForWindowTitled(WINDOW_TITLE, STEP_TIMEOUT).has_value());
  EXPECT_TRUE(launcher.IsRunning());
}

TEST_F(WineLauncherTest, AltQuestionMarkAndAltSlashOpenTheAboutDialogInChinese) {
  WineLauncher launcher;
  const Skin skin = StartAndFindSkin(launcher);
  ASSERT_NE(skin.window, 0u);
  // A click on the skin gives the launcher the keyboard, as a player's would.
  const auto [x, y] = PlainSkinPoint();
  probe_.Click(skin.X(x), skin.Y(y));
  const std::vector<std::vector<unsigned long>> chords = {{XK_Alt_L, XK_Shift_L, XK_slash},
                                                          {XK_Alt_L, XK_slash}};
  for (const std::vector<unsigned long>& chord : chords) {
    SCOPED_TRACE(chord.size() == 3 ? "Alt+?" : "Alt+/");
    PressChord(probe_, chord);
    std::optional<std::vector<std::pair<std::string, std::string>>> about;
    ASSERT_TRUE(test_support::WaitUntil(
        [&] { return (about = AskWindows(launcher, ABOUT_TITLE)).has_value(); }, STEP_TIMEOUT))
        << "no About dialog";
    EXPECT_EQ(Said(*about, "owner"), WINDOW_TITLE);
    EXPECT_EQ(Said(*about, "child"), "velk，1.0 版\nVelkaran 游戏启动器\n确定");
    EXPECT_TRUE(probe_.WaitForWindowTitled(ABOUT_TITLE, STEP_TIMEOUT).has_value());
    // 确定 is the default button: Enter closes the dialog.
    probe_.TapKey(XK_Return);
    EXPECT_TRUE(
        test_support::WaitUntil([&] { return !AskWindows(launcher, ABOUT_TITLE); }, STEP_TIMEOUT));
  }
}

TEST_F(WineLauncherTest, TheCloseGlyphEndsTheLauncherWithZero) {
  WineLauncher launcher;
  const Skin skin = StartAndFindSkin(launcher);
  ASSERT_NE(skin.window, 0u);
  probe_.Click(skin.X(CLOSE_LEFT + GLYPH_SIZE / 2), skin.Y(GLYPH_TOP + GLYPH_SIZE / 2));
  EXPECT_EQ(launcher.WaitForExit(STEP_TIMEOUT), std::optional<int>(0));
  EXPECT_TRUE(probe_.WaitForNoWindow(LAUNCHER_CLASS, STEP_TIMEOUT));
}

TEST_F(WineLauncherTest, WithoutItsEngineModuleOneLineSaysWhyThereIsNoBrowser) {
  WineLauncher launcher;
  const Skin skin = StartAndFindSkin(launcher);
  ASSERT_NE(skin.window, 0u);
  std::string log;
  EXPECT_TRUE(WaitForLogLine(launcher, "runs without its browser", log, STEP_TIMEOUT)) << log;
  std::size_t lines = 0;
  std::string line;
  for (std::size_t at = 0; (at = log.find("without its browser", at)) != std::string::npos; ++at) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_NE(log.find("velk-launcher: engine: no engine module at "), std::string::npos) << log;
  EXPECT_NE(log.find("\\velk-engine-webview2.dll"), std::string::npos) << log;
  // Nothing more: no message stands between the player and the skin's buttons.
  std::this_thread::sleep_for(2s);
  // The browser's host window is the one window the skin owns.
  for (const ::Window shown : probe_.FindWindowsByClass(LAUNCHER_CLASS)) {
    if (probe_.GetTitle(shown) == HOST_TITLE) continue;
    EXPECT_NE(probe_.GetTransientFor(shown), skin.window)
        << "a window over the skin, titled " << probe_.GetTitle(shown);
  }
  EXPECT_TRUE(launcher.IsRunning());
}

// The real engine module beside the executable, on a machine without the WebView2 Runtime (Wine
// has none): one line says so, a message tells the player what to install, and once they have
// dismissed it the skin's buttons work.
TEST_F(WineLauncherTest, WithTheEngineButNoRuntimeThePlayerIsToldAndTheButtonsStillWork) {
  WineDeployment deployment = HandlerDeployment();
  deployment.besideExecutable = {wine_gui::WindowsBuildPath("launcher/velk-engine-webview2.dll"),
                                 wine_gui::WindowsBuildPath("launcher/WebView2Loader.dll")};
  WineLauncher launcher(deployment);
  const Skin skin = StartAndFindSkin(launcher);
  ASSERT_NE(skin.window, 0u);
  std::string log;
  EXPECT_TRUE(WaitForLogLine(launcher, "no WebView2 Runtime is installed", log, START_TIMEOUT))
      << log;
  EXPECT_EQ(log.find("engine module"), std::string::npos) << log;

  // The message over the skin, the one window it owns besides the browser's host window.
  const auto message = [&]() -> ::Window {
    for (const ::Window shown : probe_.FindWindowsByClass(LAUNCHER_CLASS)) {
      if (probe_.GetTransientFor(shown) == skin.window && probe_.GetTitle(shown) != HOST_TITLE) {
        return shown;
      }
    }
    return 0;
  };
  ASSERT_TRUE(test_support::WaitUntil([&] { return message() != 0; }, STEP_TIMEOUT))
      << "no message tells the player what to install";
  // 确定 is its default button.
  probe_.TapKey(XK_Return);
  ASSERT_TRUE(test_support::WaitUntil([&] { return message() == 0; }, STEP_TIMEOUT));

  const Geometry where = probe_.GetGeometry(skin.window);
  const auto [x, y] = PlateCentre(0);
  probe_.Click(where.x + x, where.y + y);
  const auto arguments = WaitForRecordedArguments(launcher, "handler-argv");
  ASSERT_TRUE(arguments.has_value()) << "官网 did nothing once the message was dismissed";
  ASSERT_EQ(arguments->size(), 2u);
  EXPECT_EQ((*arguments)[1], TEST_HOME_PAGE);
  EXPECT_TRUE(launcher.IsRunning());
}

// The hand-off through the real launcher: an engine module of the tests' own reports the game
// page's address as the browser would, and the launcher starts the recorder as
// game\cefsimple.exe with "--url=" and the address as its one argument, exactly, whatever the
// address holds that Windows' command-line rules treat specially.
class WineHandOffTest : public WineLauncherTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(WineHandOffTest, TheGameClientGetsTheAddressAsItsOneArgumentShownMaximised) {
  const std::string address = std::string(TEST_GAME_PAGE) + GetParam();
  WineDeployment deployment;
  deployment.deploymentFile = TEST_HOSTS;
  deployment.engineModule =
      wine_gui::WindowsBuildPath("tests/windows/handoff_engine_module/velk-engine-webview2.dll");
  deployment.gameClient = RecorderPath();
  deployment.environment = {"VELK_FAKE_ENGINE_ADDRESS=" + address,
                            "VELK_RECORD_ARGV={root}/game-argv",
                            "VELK_RECORD_START={root}/game-start"};
  WineLauncher launcher(deployment);
  launcher.Start();
  const auto arguments = WaitForRecordedArguments(launcher, "game-argv");
  ASSERT_TRUE(arguments.has_value()) << "the game client was not started; the log says:\n"
                                     << launcher.ReadLog();
  ASSERT_EQ(arguments->size(), 2u);
  EXPECT_EQ((*arguments)[1], "--url=" + address);
  std::string start = wine_gui::ReadWholeFile(launcher.root() + "/game-start");
  for (std::size_t at; (at = start.find("\r\n")) != std::string::npos;) start.erase(at, 1);
  EXPECT_NE(start.find("show=3\n"), std::string::npos) << start;
  // The launcher's working folder, which is its own.
  EXPECT_NE(start.find("\\deploy\n"), std::string::npos) << start;
  EXPECT_EQ(launcher.WaitForExit(STEP_TIMEOUT), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Addresses, WineHandOffTest,
                         ::testing::Values("", "?session=7f3a&user=demo", "?q=a b\"c\\\\\"d\\",
                                           "?name=玩家&t=%E7%8E%A9", "?end=\\"));

}  // namespace
