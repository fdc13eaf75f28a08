// The main window's input on a real X server, with the pointer and the keyboard worked the way a
// user works them: the skin's buttons, the cursor over them, dragging the launcher, the
// accelerators and the About dialog. Web addresses go to a recording default handler; the login
// page comes from the test's own page server.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "artwork/skin_layout.h"
#include "tests/gui/launcher_process.h"
#include "tests/gui/launcher_session.h"
#include "tests/gui/run_command.h"
#include "tests/gui/url_recorder.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/x11_probe.h"

namespace gui {

namespace {

using namespace std::chrono_literals;

constexpr const char* PRESS_TRACE = "DDDDDDDDDDDDDDDDDN\r\n";
constexpr const char* RELEASE_TRACE = "UUUUUUUUUUUUUUP\r\n";
constexpr const char* ABOUT_CAPTION = "关于 velk";
constexpr const char* HOME_URL = "https://home.test/velk";
constexpr const char* PAYMENT_URL = "http://pay.test/?payway=10&name=velk";

// Skin points: a plain stretch of background, the glyphs of the window buttons, the four labels
// and the browser's corner.
struct SkinPoint {
  int x;
  int y;
};
constexpr SkinPoint BACKGROUND = {200, 300};
constexpr SkinPoint MINIMIZE = {934, 135};
constexpr SkinPoint CLOSE = {974, 135};
constexpr SkinPoint WEB = {470, 181};
constexpr SkinPoint CHARGE = {620, 181};
constexpr SkinPoint SERVICE = {765, 181};
constexpr SkinPoint BBS = {910, 181};
constexpr SkinPoint BROWSER = {artwork::BROWSER_LEFT, artwork::BROWSER_TOP};
// The middle of the page.
constexpr SkinPoint PAGE = {artwork::BROWSER_LEFT + artwork::BROWSER_WIDTH / 2,
                            artwork::BROWSER_TOP + artwork::BROWSER_HEIGHT / 2};

using test_support::WaitUntil;

class InputTest : public LoginPageSessionTest {
 protected:
  // Starts the launcher with the test's hosts and waits for its window. The browser host window
  // is a child of it (a platform mapping), never a window of its own on the desktop.
  void Start(const std::string& loginPage = "<html><body style='background:#123456'></body></html>",
             bool withEngineModule = true) {
    Deployment deployment;
    deployment.withEngineModule = withEngineModule;
    StartOnLoginPage(loginPage, deployment);
    if (HasFatalFailure()) return;
    // Give the first paint a moment to reach the screen.
    std::this_thread::sleep_for(300ms);
  }

  int X(SkinPoint point) const { return origin.x + point.x; }
  int Y(SkinPoint point) const { return origin.y + point.y; }

  void ClickAt(SkinPoint point) { x11.Click(X(point), Y(point)); }

  // Presses at one skin point, moves the pointer by (dx, dy) in small steps as a hand would, and
  // leaves the button held.
  void PressAndMove(SkinPoint from, int dx, int dy) { x11.PressAndMove(X(from), Y(from), dx, dy); }

  // Waits until the window's top-left corner is at (x, y) and returns where it is then.
  Geometry WaitForPlace(::Window window, int x, int y) {
    WaitUntil(
        [&] {
          const Geometry geometry = x11.GetGeometry(window);
          return geometry.x == x && geometry.y == y;
        },
        5s);
    return x11.GetGeometry(window);
  }

  bool WaitForStdout(const std::string& expected) {
    return WaitUntil([&] { return launcher->ReadStdout() == expected; }, 5s);
  }
};

TEST_F(InputTest, EveryPressAndReleaseWritesItsTraceLine) {
  Start();
  x11.MovePointer(X(BACKGROUND), Y(BACKGROUND));
  std::this_thread::sleep_for(100ms);
  x11.PressButton();
  EXPECT_TRUE(WaitForStdout(PRESS_TRACE)) << launcher->ReadStdout();
  x11.ReleaseButton();
  EXPECT_TRUE(WaitForStdout(std::string(PRESS_TRACE) + RELEASE_TRACE)) << launcher->ReadStdout();
  // A click on a label writes the same two lines.
  ClickAt(WEB);
  const std::string twoClicks =
      std::string(PRESS_TRACE) + RELEASE_TRACE + PRESS_TRACE + RELEASE_TRACE;
  EXPECT_TRUE(WaitForStdout(twoClicks)) << launcher->ReadStdout();
  // The mouse is captured from the press on, so a release far outside the window still reaches
  // it.
  PressAndMove(WEB, -X(WEB) + 5, -Y(WEB) + 5);
  x11.ReleaseButton();
  EXPECT_TRUE(WaitForStdout(twoClicks + PRESS_TRACE + RELEASE_TRACE)) << launcher->ReadStdout();
}

TEST_F(InputTest, MinimiseHidesTheMainWindowAndTheHostWindow) {
  Start();
  ClickAt(MINIMIZE);
  // With a window manager the main window is iconic, without one it is unmapped: either way it
  // is no longer viewable. The host window is unmapped with it.
  EXPECT_TRUE(x11.WaitForNoWindow("VELK", 5s));
  EXPECT_TRUE(x11.FindWindowsByClass("ZiVoz").empty());
  EXPECT_TRUE(launcher->IsRunning());
}

TEST_F(InputTest, CloseEndsTheLauncherWithZero) {
  Start();
  ClickAt(CLOSE);
  EXPECT_EQ(launcher->WaitForExit(10s), 0) << "stderr: " << launcher->ReadStderr();
  EXPECT_TRUE(x11.WaitForNoWindow("VELK", 5s));
}

TEST_F(InputTest, EachLinkButtonOpensItsPageWithTheDefaultHandler) {
  UrlRecorder recorder;
  Start();
  const std::vector<std::pair<SkinPoint, std::string>> buttons = {
      {WEB, HOME_URL}, {CHARGE, PAYMENT_URL}, {SERVICE, HOME_URL}, {BBS, HOME_URL}};
  std::vector<std::string> expected;
  for (const auto& [point, address] : buttons) {
    ClickAt(point);
    expected.push_back(address);
    // One at a time, so the handler's runs cannot overtake each other.
    EXPECT_EQ(recorder.WaitForOpened(expected.size(), 10000), expected)
        << "stderr: " << launcher->ReadStderr();
  }
  EXPECT_TRUE(launcher->IsRunning());
}

TEST_F(InputTest, WithoutItsEngineModuleTheSkinReportsItOnceAndItsButtonsStillWork) {
  UrlRecorder recorder;
  Start("<html><body style='background:#123456'></body></html>", false);
  EXPECT_TRUE(WaitUntil(
      [&] { return launcher->ReadStderr().find("engine module") != std::string::npos; }, 10s))
      << "stderr: " << launcher->ReadStderr();
  ClickAt(WEB);
  EXPECT_EQ(recorder.WaitForOpened(1, 10000), std::vector<std::string>{HOME_URL})
      << "stderr: " << launcher->ReadStderr();
  // The browser area keeps showing the skin beneath it, and the page was never asked for.
  const Rgb pixel = x11.PixelAt(X(BROWSER) + 290, Y(BROWSER) + 175);
  EXPECT_FALSE(SameColour(pixel, Rgb{0x12, 0x34, 0x56}));
  EXPECT_TRUE(pages.RequestTargets().empty());
  ClickAt(CLOSE);
  EXPECT_EQ(launcher->WaitForExit(10s), 0) << "stderr: " << launcher->ReadStderr();
  const std::string errors = launcher->ReadStderr();
  std::size_t lines = 0;
  for (std::size_t at = errors.find("engine module"); at != std::string::npos;
       at = errors.find("engine module", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << errors;
}

TEST_F(InputTest, TheCursorIsAHandOverALinkAndAnArrowOverClose) {
  // The pointer comes to the skin from outside the launcher, wherever the X server put it first
  // (a fresh one puts it in the middle of the screen, over the browser area).
  x11.MovePointer(0, 0);
  Start();
  x11.MovePointer(X(WEB), Y(WEB));
  EXPECT_TRUE(WaitUntil([&] { return x11.CursorName() == "pointer"; }, 3s))
      << "cursor: " << x11.CursorName();
  x11.MovePointer(X(CLOSE), Y(CLOSE));
  EXPECT_TRUE(WaitUntil([&] { return x11.CursorName() == "default"; }, 3s))
      << "cursor: " << x11.CursorName();
  x11.MovePointer(X(BBS), Y(BBS));
  EXPECT_TRUE(WaitUntil([&] { return x11.CursorName() == "pointer"; }, 3s))
      << "cursor: " << x11.CursorName();
  x11.MovePointer(X(MINIMIZE), Y(MINIMIZE));
  EXPECT_TRUE(WaitUntil([&] { return x11.CursorName() == "default"; }, 3s))
      << "cursor: " << x11.CursorName();
}

// The cursor is the one of whatever lies under the pointer after a single move across the
// browser's edge, in either direction, with no further movement to mend it: a hand over each link
// button, an arrow over the page and over the window buttons.
TEST_F(InputTest, TheCursorIsRightAfterOneMoveAcrossTheBrowsersEdge) {
  x11.MovePointer(0, 0);
  Start();
  ASSERT_TRUE(WaitUntil([&] { return !pages.RequestTargets().empty(); }, 20s));
  std::this_thread::sleep_for(500ms);
  const struct {
    const char* what;
    SkinPoint to;
    const char* cursor;
  } moves[] = {
      {"page to 官网", WEB, "pointer"},     {"官网 to page", PAGE, "default"},
      {"page to 充值", CHARGE, "pointer"},  {"充值 to page", PAGE, "default"},
      {"page to 客服", SERVICE, "pointer"}, {"客服 to page", PAGE, "default"},
      {"page to 论坛", BBS, "pointer"},     {"论坛 to page", PAGE, "default"},
      {"page to close", CLOSE, "default"},  {"close to 官网", WEB, "pointer"},
      {"官网 to page", PAGE, "default"},
  };
  x11.MovePointer(X(PAGE), Y(PAGE));
  ASSERT_TRUE(WaitUntil([&] { return x11.CursorName() == "default"; }, 3s)) << x11.CursorName();
  for (const auto& move : moves) {
    x11.MovePointer(X(move.to), Y(move.to));
    EXPECT_TRUE(WaitUntil([&] { return x11.CursorName() == move.cursor; }, 2s))
        << move.what << ": the cursor is " << x11.CursorName();
    // Settled, not a moment's state.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(x11.CursorName(), move.cursor) << move.what;
  }
}

// A press that ends somewhere else, with the pointer still from then on: the cursor is the one
// of where the release happened. A press on a link button never drags, so the pointer leaves it
// for another part of the skin or the page; a press in the page ends over a link button.
TEST_F(InputTest, TheCursorIsRightWhereAPressEnds) {
  x11.MovePointer(0, 0);
  Start();
  ASSERT_TRUE(WaitUntil([&] { return !pages.RequestTargets().empty(); }, 20s));
  std::this_thread::sleep_for(500ms);
  constexpr SkinPoint BESIDE_LINKS = {700, 230};
  const struct {
    const char* what;
    SkinPoint from;
    SkinPoint to;
    const char* cursor;
  } presses[] = {
      {"官网 to the skin", WEB, BESIDE_LINKS, "default"},
      {"官网 to 论坛", WEB, BBS, "pointer"},
      {"充值 to the page", CHARGE, PAGE, "default"},
      {"the page to 客服", PAGE, SERVICE, "pointer"},
      {"the page to the skin", PAGE, BESIDE_LINKS, "default"},
  };
  for (const auto& press : presses) {
    x11.MovePointer(X(press.from), Y(press.from));
    std::this_thread::sleep_for(150ms);
    x11.PressButton();
    std::this_thread::sleep_for(150ms);
    x11.MovePointer(X(press.to), Y(press.to));
    std::this_thread::sleep_for(150ms);
    x11.ReleaseButton();
    EXPECT_TRUE(WaitUntil([&] { return x11.CursorName() == press.cursor; }, 2s))
        << press.what << ": the cursor is " << x11.CursorName();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(x11.CursorName(), press.cursor) << press.what;
  }
  // Nothing was opened or moved: a release away from where the press began fires nothing.
  EXPECT_EQ(x11.GetGeometry(mainWindow).x, origin.x);
  EXPECT_TRUE(launcher->IsRunning());
}

TEST_F(InputTest, ADragMovesBothWindowsTogetherWithTheSkinInView) {
  Start();
  // The skin's top band, with both glyphs, the plates and the labels.
  const Geometry band{0, 100, 1000, 100};
  const std::vector<Rgb> before =
      x11.PixelsIn({origin.x + band.x, origin.y + band.y, band.width, band.height});

  constexpr int DX = 100, DY = 50;
  PressAndMove(BACKGROUND, DX, DY);
  const Geometry moved = WaitForPlace(mainWindow, origin.x + DX, origin.y + DY);
  EXPECT_EQ(moved.x, origin.x + DX);
  EXPECT_EQ(moved.y, origin.y + DY);
  // The host window moves inside the main window: there is no other window to follow it.
  EXPECT_TRUE(x11.FindWindowsByClass("ZiVoz").empty());

  // The contents stay visible while they move: the window keeps its pushed image and carries it
  // along, so the skin is at its new place while the button is still held and right after.
  auto differing = [&](const std::vector<Rgb>& now) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < before.size() && i < now.size(); ++i) {
      if (!SameColour(before[i], now[i])) ++count;
    }
    return count;
  };
  const Geometry bandNow{moved.x + band.x, moved.y + band.y, band.width, band.height};
  EXPECT_EQ(differing(x11.PixelsIn(bandNow)), 0u) << "while the button is held";
  x11.ReleaseButton();
  x11.Sync();
  EXPECT_EQ(differing(x11.PixelsIn(bandNow)), 0u) << "right after the release";
  x11.SaveScreenshot((std::filesystem::temp_directory_path() / "velk-after-drag.png").string());
  EXPECT_EQ(launcher->ReadStdout(), std::string(PRESS_TRACE) + RELEASE_TRACE) << "no failed update";
}

TEST_F(InputTest, ThePressOnCloseDragsAndTheReleaseThereCloses) {
  Start();
  PressAndMove(CLOSE, -60, 40);
  const Geometry moved = WaitForPlace(mainWindow, origin.x - 60, origin.y + 40);
  EXPECT_EQ(moved.x, origin.x - 60);
  EXPECT_EQ(moved.y, origin.y + 40);
  x11.ReleaseButton();
  EXPECT_EQ(launcher->WaitForExit(10s), 0);
}

TEST_F(InputTest, APressOnALinkDoesNotDragAndItsReleaseElsewhereOpensNothing) {
  UrlRecorder recorder;
  Start();
  PressAndMove(CHARGE, 80, 60);
  EXPECT_EQ(x11.GetGeometry(mainWindow).x, origin.x);
  EXPECT_EQ(x11.GetGeometry(mainWindow).y, origin.y);
  x11.ReleaseButton();
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(recorder.Opened().empty());

  // That press is over: it neither stops the next drag nor fires later.
  PressAndMove(BACKGROUND, 40, 30);
  x11.ReleaseButton();
  const Geometry moved = WaitForPlace(mainWindow, origin.x + 40, origin.y + 30);
  EXPECT_EQ(moved.x, origin.x + 40);
  EXPECT_EQ(moved.y, origin.y + 30);
  origin = moved;
  ClickAt(CHARGE);
  EXPECT_EQ(recorder.WaitForOpened(1, 10000), std::vector<std::string>{PAYMENT_URL});
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(recorder.Opened().size(), 1u);
}

// The About dialog's client size in pixels: 170 x 62 dialog units of its font, each unit a
// quarter of the font's average character width across, an eighth of its height down.
Geometry AboutDialogSize(GtkWidget* widget, PangoFontDescription* font) {
  PangoLayout* layout = gtk_widget_create_pango_layout(
      widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  pango_layout_set_font_description(layout, font);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  PangoFontMetrics* metrics =
      pango_context_get_metrics(pango_layout_get_context(layout), font, nullptr);
  const int baseX = (width / 26 + 1) / 2;
  const int baseY = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) +
                                 pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  g_object_unref(layout);
  return Geometry{0, 0, (170 * baseX + 2) / 4, (62 * baseY + 4) / 8};
}

// Glyphs of the dialog's texts that its font has no drawing for.
int UnknownGlyphs(GtkWidget* widget, PangoFontDescription* font, const char* text) {
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, text);
  pango_layout_set_font_description(layout, font);
  const int unknown = pango_layout_get_unknown_glyphs_count(layout);
  g_object_unref(layout);
  return unknown;
}

TEST_F(InputTest, AltQuestionMarkOpensTheAboutDialogAndEnterOrEscapeClosesIt) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  GtkWidget* measure = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  PangoFontDescription* font = pango_font_description_from_string("Sans 9");
  const Geometry expected = AboutDialogSize(measure, font);
  for (const char* text : {ABOUT_CAPTION, "velk，1.0 版", "Velkaran 游戏启动器", "确定"}) {
    EXPECT_EQ(UnknownGlyphs(measure, font, text), 0) << "no font draws all of " << text;
  }
  pango_font_description_free(font);
  gtk_widget_destroy(measure);

  Start();
  // The keys go where the focus is: a click on the skin gives it to the main window (at the
  // start the login page has it).
  ClickAt(BACKGROUND);
  std::this_thread::sleep_for(200ms);
  struct Case {
    const char* keys;
    const char* closeWith;
  };
  for (const Case& c : {Case{"alt+question", "Return"}, Case{"alt+slash", "Escape"}}) {
    RunCommand(std::string("xdotool key ") + c.keys);
    const auto dialog = x11.WaitForWindowTitled(ABOUT_CAPTION, 5s);
    ASSERT_TRUE(dialog.has_value()) << c.keys << "; stderr: " << launcher->ReadStderr();
    EXPECT_EQ(x11.GetTransientFor(*dialog), mainWindow) << "it belongs to the main window";
    const Geometry shown = x11.GetGeometry(*dialog);
    EXPECT_EQ(shown.width, expected.width);
    EXPECT_EQ(shown.height, expected.height);
    std::this_thread::sleep_for(300ms);
    x11.SaveScreenshot((std::filesystem::temp_directory_path() / "velk-about.png").string());
    // Its texts and its button are drawn: the upper half and the lower right hold ink.
    auto ink = [&](const Geometry& area) {
      int dark = 0;
      for (const Rgb& pixel : x11.PixelsIn(area))
        dark += (pixel.red + pixel.green + pixel.blue) < 300;
      return dark;
    };
    EXPECT_GT(ink({shown.x + shown.width / 4, shown.y, shown.width * 3 / 4, shown.height / 2}), 20);
    EXPECT_GT(ink({shown.x + shown.width * 2 / 3, shown.y + shown.height / 2, shown.width / 3,
                   shown.height / 2}),
              20);

    RunCommand(std::string("xdotool key ") + c.closeWith);
    EXPECT_TRUE(WaitUntil([&] { return x11.FindWindowsByTitle(ABOUT_CAPTION).empty(); }, 5s))
        << c.closeWith << " did not close it";
    EXPECT_TRUE(launcher->IsRunning());
  }
}

TEST_F(InputTest, TheAboutDialogGoesAwayWithTheLauncherAtTheHandOff) {
  pages.SetPage(GAME_PATH, "<html><body style='background:#602040'></body></html>");
  // The page moves on to the game while the dialog is up.
  Start("<script>setTimeout(function(){location.replace('" + std::string(GAME_PATH) +
        "')}, 4000)</script>");
  ClickAt(BACKGROUND);
  std::this_thread::sleep_for(200ms);
  RunCommand("xdotool key alt+question");
  ASSERT_TRUE(x11.WaitForWindowTitled(ABOUT_CAPTION, 3s).has_value());
  EXPECT_EQ(launcher->WaitForExit(20s), 0) << "stderr: " << launcher->ReadStderr();
  // The game client starts on its own and reports its arguments a moment later.
  EXPECT_TRUE(WaitUntil([&] { return launcher->GameStarts().size() == 1; }, 10s));
  EXPECT_TRUE(x11.FindWindowsByTitle(ABOUT_CAPTION).empty());
}

TEST_F(InputTest, KeysTypedIntoTheBrowserReachThePageButTheAcceleratorsDoNothing) {
  Start(
      "<html><body style='margin:0;background:#123456'>"
      "<input id=field autofocus style='width:300px' "
      "oninput=\"fetch('/typed?v='+encodeURIComponent(this.value))\" "
      "onkeydown=\"if(event.altKey)fetch('/alt-key?k='+encodeURIComponent(event.key))\">"
      "</body></html>");
  const SkinPoint field = {BROWSER.x + 20, BROWSER.y + 10};
  ASSERT_TRUE(WaitUntil([&] { return !pages.RequestTargets().empty(); }, 20s));
  std::this_thread::sleep_for(1s);
  ClickAt(field);
  std::this_thread::sleep_for(300ms);
  RunCommand("xdotool type --delay 50 x");
  RunCommand("xdotool key alt+question");
  RunCommand("xdotool key alt+slash");
  RunCommand("xdotool type --delay 50 y");
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto requests = pages.RequestTargets();
        return !requests.empty() && requests.back() == "/typed?v=xy";
      },
      10s))
      << "last request: " << (pages.RequestTargets().empty() ? "" : pages.RequestTargets().back());
  // The page saw both keys with Alt held, not only the modifiers: the launcher let them through.
  const auto requests = pages.RequestTargets();
  auto saw = [&](const std::string& request) {
    return std::find(requests.begin(), requests.end(), request) != requests.end();
  };
  EXPECT_TRUE(saw("/alt-key?k=%3F")) << "Alt+? did not reach the page";
  EXPECT_TRUE(saw("/alt-key?k=%2F")) << "Alt+/ did not reach the page";
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(x11.FindWindowsByTitle(ABOUT_CAPTION).empty());
  EXPECT_TRUE(launcher->IsRunning());
}

TEST_F(InputTest, TheBrowserStaysAtItsSkinPointThroughADrag) {
  Start();
  const Rgb page{0x12, 0x34, 0x56};
  ASSERT_TRUE(WaitUntil([&] { return SameColour(x11.PixelAt(X(BROWSER), Y(BROWSER)), page); }, 20s))
      << "the login page did not show";
  constexpr int DX = -90, DY = 70;
  PressAndMove(BACKGROUND, DX, DY);
  x11.ReleaseButton();
  origin = WaitForPlace(mainWindow, origin.x + DX, origin.y + DY);
  ASSERT_TRUE(WaitUntil([&] { return SameColour(x11.PixelAt(X(BROWSER), Y(BROWSER)), page); }, 5s));
  EXPECT_FALSE(SameColour(x11.PixelAt(X(BROWSER) - 1, Y(BROWSER) - 1), page));
  EXPECT_TRUE(SameColour(x11.PixelAt(X(BROWSER) + artwork::BROWSER_WIDTH - 1,
                                     Y(BROWSER) + artwork::BROWSER_HEIGHT - 1),
                         page));
  EXPECT_FALSE(SameColour(
      x11.PixelAt(X(BROWSER) + artwork::BROWSER_WIDTH, Y(BROWSER) + artwork::BROWSER_HEIGHT),
      page));
}

}  // namespace
}  // namespace gui
