// What the Win32 backend does beyond the shared contract, where Windows has its own forms: the
// display scale and the device pixels of a pushed surface, timers on the native window, the
// session's end, and typed characters fetched by the loop for a native child window. Run under
// Wine on an X server of its own, each case in a process of its own
// (contract_case_runner_win32.cc); VELK_EXPECTED_SCALE tells the display scale its run was given.

// clang-format off
#include <gtest/gtest.h>
#include "platform/win32/windows_api.h"
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/timer.h"
#include "platform/win32/native_window.h"
#include "tests/platform_contract/contract_desktop.h"

namespace {

using namespace platform;

constexpr Color BLUE = 0x2050C0;
constexpr Color GREEN = 0x30A050;

// A timer of this id ends the loop with exit code 9: a case's way out when what it waits for
// never comes.
constexpr std::uintptr_t GIVE_UP_TIMER = 99;

std::vector<WPARAM> g_timers;
struct Press {
  Window window;
  Point at;
  bool operator==(const Press&) const = default;
};
std::vector<Press> g_presses;

void PrintTo(const Press& press, std::ostream* out) {
  *out << "{window " << press.window << " at " << press.at.x << ", " << press.at.y << "}";
}

constexpr std::uint32_t WM_PROBE = WM_USER + 1;
int g_paints = 0;
// How many paints had come when each WM_PROBE came.
std::vector<int> g_probes;

LRESULT Proc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) g_timers.push_back(wParam);
  if (message == WM_PAINT) ++g_paints;
  if (message == WM_PROBE) g_probes.push_back(g_paints);
  if (message == WM_LBUTTONDOWN) {
    g_presses.push_back({window, {PointXFromParam(lParam), PointYFromParam(lParam)}});
  }
  if (message == WM_TIMER && wParam == GIVE_UP_TIMER) platform::PostQuitMessage(9);
  return DefWindowProc(window, message, wParam, lParam);
}

class Win32Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    g_timers.clear();
    g_presses.clear();
    g_paints = 0;
    g_probes.clear();
    contract::StartDesktop();
    WindowClass windowClass;
    windowClass.name = "Backend";
    windowClass.procedure = Proc;
    windowClass.hasBackground = true;
    windowClass.background = BLUE;
    ASSERT_TRUE(RegisterWindowClass(windowClass));
    windowClass.name = "BackendWithMenu";
    windowClass.hasMenu = true;
    ASSERT_TRUE(RegisterWindowClass(windowClass));
    windowClass.name = "BackendHost";
    windowClass.hasMenu = false;
    windowClass.background = GREEN;
    ASSERT_TRUE(RegisterWindowClass(windowClass));
  }

  static Window TopLevel(const char* className = "Backend") {
    const Window window = CreateTopLevelWindow(className, "backend", 0, 100, 100, 200, 150, 0);
    EXPECT_NE(window, NO_WINDOW);
    return window;
  }

  // Runs the thread's messages for a while.
  static void RunFor(unsigned milliseconds) {
    const ULONGLONG until = GetTickCount64() + milliseconds;
    while (GetTickCount64() < until) {
      MSG msg{};
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }

  static Color ScreenAt(int x, int y) {
    HDC dc = GetDC(nullptr);
    const COLORREF pixel = GetPixel(dc, x, y);
    ReleaseDC(nullptr, dc);
    return (static_cast<Color>(GetRValue(pixel)) << 16) |
           (static_cast<Color>(GetGValue(pixel)) << 8) | static_cast<Color>(GetBValue(pixel));
  }
};

// A surface of the display's own density is drawn one to one onto the device pixels: a window at
// a logical position lies at that position times the scale, and a boundary between two colours
// falls between the same two device pixels as in the surface.
TEST_F(Win32Backend, LogicalPixelsAreDevicePixelsOverTheDisplayScale) {
  const char* expected = std::getenv("VELK_EXPECTED_SCALE");
  const int scale = expected != nullptr ? std::atoi(expected) : 1;
  ASSERT_EQ(GetDisplayScale(), scale);
  const Window window = TopLevel();
  SetWindowExStyle(window, WS_EX_LAYERED);
  Surface surface(200 * scale, 150 * scale);
  surface.scale = scale;
  for (int y = 0; y < surface.height; ++y) {
    for (int x = 0; x < surface.width; ++x) {
      surface.pixels[static_cast<std::size_t>(y * surface.width + x)] =
          0xFF000000u | (x < 100 * scale ? BLUE : GREEN);
    }
  }
  ASSERT_TRUE(
      UpdateLayeredWindow(window, {120, 110}, surface, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
  contract::ShowAndWait(window);
  EXPECT_EQ(GetWindowRect(window), (Rect{120, 110, 320, 260})) << "in logical pixels";
  RECT native{};
  ASSERT_TRUE(::GetWindowRect(win32::NativeWindow(window), &native));
  EXPECT_EQ(native.left, 120 * scale);
  EXPECT_EQ(native.top, 110 * scale);
  EXPECT_EQ(native.right - native.left, 200 * scale) << "in device pixels";
  const int boundary = (120 + 100) * scale;
  const int row = (110 + 50) * scale;
  EXPECT_EQ(ScreenAt(boundary - 1, row), BLUE);
  EXPECT_EQ(ScreenAt(boundary, row), GREEN) << "no pixel of the boundary was resampled";
  const Point screen = GetPrimaryScreenSize();
  EXPECT_EQ(screen.x, GetSystemMetrics(SM_CXSCREEN) / scale);
}

// A press of the left button at a point of the screen, in logical pixels.
void PressAt(Point at) {
  const int scale = GetDisplayScale();
  SetCursorPos(at.x * scale, at.y * scale);
  INPUT press[2] = {};
  press[0].type = press[1].type = INPUT_MOUSE;
  press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, press, sizeof(INPUT));
}

// The skin's clicks: the transparent pixels of a layered window let them through to what lies
// beneath, and a press on a child window (over the skin, in either of its forms) reaches the
// top-level window at the place in its client area, which starts below its class's menu band.
TEST_F(Win32Backend, PressesReachTheTopLevelWhereItsSurfaceIsOpaqueInItsClientCoordinates) {
  const Window top = TopLevel("BackendWithMenu");
  SetWindowExStyle(top, WS_EX_LAYERED);
  const Window child =
      CreateChildWindow("Backend", "child", WS_CHILD | WS_VISIBLE, 20, 60, 80, 100, top);
  ASSERT_NE(child, NO_WINDOW);
  Surface surface(200 * GetDisplayScale(), 150 * GetDisplayScale());
  surface.scale = GetDisplayScale();
  for (int y = 0; y < surface.height; ++y) {
    for (int x = 0; x < surface.width / 2; ++x) {
      surface.pixels[static_cast<std::size_t>(y * surface.width + x)] = 0xFF000000u | GREEN;
    }
  }
  ASSERT_TRUE(UpdateLayeredWindow(top, {100, 100}, surface, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
  contract::ShowAndWait(top);
  PressAt({110, 140});  // the skin
  PressAt({160, 190});  // the child
  PressAt({250, 190});  // a transparent pixel
  RunFor(300);
  EXPECT_EQ(g_presses, (std::vector<Press>{{top, {10, 40 - MENU_BAR_HEIGHT}},
                                           {top, {60, 90 - MENU_BAR_HEIGHT}}}));

  // The class cursor shows over the window and its child, from the next cursor update on.
  SetClassCursor(top, Cursor::Hand);
  for (const Point at : {Point{110, 140}, Point{160, 190}}) {
    SetCursorPos(at.x * GetDisplayScale(), at.y * GetDisplayScale());
    RunFor(100);
    CURSORINFO cursor{};
    cursor.cbSize = sizeof cursor;
    ASSERT_TRUE(GetCursorInfo(&cursor));
    EXPECT_EQ(cursor.hCursor, LoadCursorW(nullptr, IDC_HAND)) << at.x << ", " << at.y;
  }
}

// A browser engine puts its own native window into the host window over the skin, and shows,
// moves and hides it without the backend. The host's key colour keeps only what it holds: that
// window shows wherever its maker puts it, and the skin everywhere else.
TEST_F(Win32Backend, AWindowOtherCodePlacesInAColourKeyedHostShowsWhereverItIsPut) {
  const int scale = GetDisplayScale();
  const Window top = TopLevel();
  SetWindowExStyle(top, WS_EX_LAYERED);
  Surface skin(200 * scale, 150 * scale);
  skin.scale = scale;
  std::fill(skin.pixels.begin(), skin.pixels.end(), 0xFF000000u | BLUE);
  ASSERT_TRUE(UpdateLayeredWindow(top, {100, 100}, skin, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
  const Window host =
      CreateChildWindow("BackendHost", "host", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, top);
  ASSERT_NE(host, NO_WINDOW);
  SetLayeredColorKey(host, GREEN);
  contract::ShowAndWait(top);
  const RECT place = win32::NativeClientRect(host, Rect{20, 20, 80, 60});
  HWND foreign =
      CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_BLACKRECT, place.left, place.top,
                      place.right - place.left, place.bottom - place.top, win32::NativeWindow(host),
                      nullptr, win32::ModuleInstance(), nullptr);
  ASSERT_NE(foreign, nullptr);
  RunFor(100);
  EXPECT_EQ(contract::ShownColorAt(top, {50, 40}), BLUE) << "not shown yet";
  ::ShowWindow(foreign, SW_SHOWNA);
  RunFor(100);
  // Where it shows, the screen has its own colour: neither the skin's nor the host's key.
  const Color shown = contract::ShownColorAt(top, {50, 40});
  EXPECT_TRUE(shown != BLUE && shown != GREEN) << "shown by its maker: " << shown;
  EXPECT_EQ(contract::ShownColorAt(top, {150, 100}), BLUE) << "the host's key colour is not there";
  const RECT moved = win32::NativeClientRect(host, Rect{100, 80, 160, 120});
  ::MoveWindow(foreign, moved.left, moved.top, moved.right - moved.left, moved.bottom - moved.top,
               TRUE);
  RunFor(100);
  EXPECT_EQ(contract::ShownColorAt(top, {50, 40}), BLUE) << "moved away";
  EXPECT_EQ(contract::ShownColorAt(top, {130, 100}), shown) << "moved here";
  ::ShowWindow(foreign, SW_HIDE);
  RunFor(100);
  EXPECT_EQ(contract::ShownColorAt(top, {130, 100}), BLUE) << "hidden by its maker";
}

// A class's icons come from PNG files' bytes: the one nearest each size Windows draws it at.
TEST_F(Win32Backend, AClassTakesItsIconsFromPngBytesAndLeavesOutWhatIsNoImage) {
  const char* path = std::getenv("VELK_TEST_ICON");
  ASSERT_NE(path, nullptr) << "VELK_TEST_ICON names a PNG icon";
  std::FILE* file = std::fopen(path, "rb");
  ASSERT_NE(file, nullptr) << path;
  std::vector<std::uint8_t> png;
  for (int byte = std::fgetc(file); byte != EOF; byte = std::fgetc(file)) {
    png.push_back(static_cast<std::uint8_t>(byte));
  }
  std::fclose(file);
  WindowClass withIcons;
  withIcons.name = "WithIcons";
  withIcons.procedure = Proc;
  withIcons.largeIcon = {std::vector<std::uint8_t>{'n', 'o', 't'}, png};
  withIcons.smallIcon = {png};
  ASSERT_TRUE(RegisterWindowClass(withIcons));
  WindowClass broken = withIcons;
  broken.name = "WithBrokenIcon";
  broken.largeIcon = {std::vector<std::uint8_t>{'n', 'o', 't'}};
  broken.smallIcon = {};
  ASSERT_TRUE(RegisterWindowClass(broken)) << "a broken icon costs the class nothing else";
  const Window window = CreateTopLevelWindow("WithIcons", "icons", 0, 0, 0, 10, 10, NO_WINDOW);
  const Window plain = CreateTopLevelWindow("WithBrokenIcon", "icons", 0, 0, 0, 10, 10, NO_WINDOW);
  ASSERT_NE(window, NO_WINDOW);
  ASSERT_NE(plain, NO_WINDOW);
  EXPECT_NE(GetClassLongPtrW(win32::NativeWindow(window), GCLP_HICON), 0);
  EXPECT_NE(GetClassLongPtrW(win32::NativeWindow(window), GCLP_HICONSM), 0);
  EXPECT_EQ(GetClassLongPtrW(win32::NativeWindow(plain), GCLP_HICON), 0);
}

// The frame that first shows a window is a paint of it once shown, or for a window shown through
// UpdateLayeredWindow its first surface once shown: a message posted for after it waits for both.
TEST_F(Win32Backend, AnAfterFramePostWaitsForTheFrameThatFirstShowsTheWindow) {
  const Window painted = TopLevel();
  ASSERT_TRUE(PostMessageAfterFrame(painted, WM_PROBE, 1, 0));
  contract::DeliverPostedMessages();
  RunFor(100);
  EXPECT_TRUE(g_probes.empty()) << "a hidden window draws no frame";
  ShowWindow(painted, ShowCommand::Show);
  contract::DeliverPostedMessages();
  RunFor(100);
  ASSERT_EQ(g_probes.size(), 1u);
  EXPECT_GT(g_probes[0], 0) << "it came after the window's first paint";

  const Window layered = TopLevel();
  SetWindowExStyle(layered, WS_EX_LAYERED);
  g_probes.clear();
  ASSERT_TRUE(PostMessageAfterFrame(layered, WM_PROBE, 2, 0));
  ShowWindow(layered, ShowCommand::Show);
  contract::DeliverPostedMessages();
  RunFor(100);
  EXPECT_TRUE(g_probes.empty()) << "shown without a surface, it shows nothing yet";
  Surface surface(20 * GetDisplayScale(), 20 * GetDisplayScale());
  surface.scale = GetDisplayScale();
  ASSERT_TRUE(UpdateLayeredWindow(layered, {10, 10}, surface, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
  contract::DeliverPostedMessages();
  EXPECT_EQ(g_probes.size(), 1u) << "its first surface is its frame";
}

TEST_F(Win32Backend, ATimerTicksOnItsWindowUntilKilledOrItsWindowGoes) {
  const Window kept = TopLevel();
  const Window going = TopLevel();
  EXPECT_FALSE(SetTimer(going + 500, 1, 10)) << "an unknown window";
  ASSERT_TRUE(SetTimer(kept, 7, 10));
  ASSERT_TRUE(SetTimer(going, 8, 10));
  RunFor(200);
  EXPECT_NE(std::count(g_timers.begin(), g_timers.end(), 7), 0);
  EXPECT_NE(std::count(g_timers.begin(), g_timers.end(), 8), 0);
  KillTimer(kept, 7);
  DestroyWindow(going);
  KillTimer(kept, 42);  // never started: ignored
  g_timers.clear();
  RunFor(200);
  EXPECT_TRUE(g_timers.empty()) << "a killed timer and one whose window went tick no more";
  ASSERT_TRUE(SetTimer(kept, 7, 10));
  ASSERT_TRUE(SetTimer(kept, 7, 10000)) << "set again: restarted with the new period";
  g_timers.clear();
  RunFor(200);
  EXPECT_TRUE(g_timers.empty());
}

bool g_endingRan = false;
bool g_endingOnMainThread = false;

void Ending() {
  g_endingRan = true;
  g_endingOnMainThread = IsMainThread();
}

// Windows tells every top-level window that the session ends; the backend's own hidden window
// hears it, never holds the session back, and runs the handler before the process may end.
TEST_F(Win32Backend, TheSessionsEndRunsTheHandlerAndEndsTheLoopWith143) {
  SetEndingHandler(&Ending);
  HWND session = FindWindowW(L"VelkPlatformSession", nullptr);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(::SendMessageW(session, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  EXPECT_FALSE(g_endingRan) << "asking is not ending";
  ::SendMessageW(session, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_FALSE(g_endingRan) << "a session end called off";
  ::SendMessageW(session, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_TRUE(g_endingRan);
  EXPECT_TRUE(g_endingOnMainThread);
  EXPECT_EQ(RunMessageLoop(), 143);
}

// Typed characters that the loop fetches for a native child window (the browser) are offered to
// the key filter addressed to that child's handle; a consumed one never reaches it, the others
// take their native course into it.
TEST_F(Win32Backend, TheLoopOffersATypedCharacterToTheFilterAddressedToTheFocusedChild) {
  const Window window = TopLevel();
  contract::ShowAndWait(window);
  const Window edit = contract::CreateNativeChildWindow(window, {10, 10, 190, 40}, true);
  ASSERT_NE(edit, NO_WINDOW);
  SendMessage(edit, WM_SETFOCUS, 0, 0);
  ASSERT_EQ(contract::KeyboardFocus(window), edit);
  std::vector<INPUT> keys;
  for (const wchar_t character : std::wstring(L"axb")) {
    for (const DWORD flags : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = static_cast<WORD>(VkKeyScanW(character) & 0xFF);
      input.ki.dwFlags = flags;
      keys.push_back(input);
    }
  }
  ASSERT_EQ(SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT)), keys.size());
  SetTimer(window, GIVE_UP_TIMER, 3000);
  struct Offered {
    Window window;
    WPARAM character;
  };
  std::vector<Offered> offered;
  const int exitCode = RunMessageLoop([&offered](const Message& message) {
    offered.push_back({message.window, message.wParam});
    // The quit message comes after the last key's dispatch: it is posted behind it.
    if (message.wParam == 'b') platform::PostQuitMessage(5);
    return message.wParam == 'x';
  });
  EXPECT_EQ(exitCode, 5);
  ASSERT_EQ(offered.size(), 3u);
  for (const Offered& each : offered) EXPECT_EQ(each.window, edit);
  EXPECT_EQ(offered[0].character, static_cast<WPARAM>('a'));
  wchar_t text[16] = {};
  GetWindowTextW(win32::NativeWindow(edit), text, 16);
  EXPECT_EQ(std::wstring(text), L"ab") << "the consumed character never reached the child";
}

// A native child that its maker destroys (an engine closing its browser) loses its handle with
// it; its parent's teardown later does not meet it again.
TEST_F(Win32Backend, ANativeChildDestroyedByItsMakerIsForgotten) {
  const Window window = TopLevel();
  const Window edit = contract::CreateNativeChildWindow(window, {10, 10, 190, 40}, true);
  ASSERT_NE(edit, NO_WINDOW);
  EXPECT_EQ(win32::AdoptChildWindow(window, win32::NativeWindow(edit)), NO_WINDOW)
      << "a native window has one handle";
  ::DestroyWindow(win32::NativeWindow(edit));
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_FALSE(PostMessage(edit, WM_SETFOCUS, 0, 0));
  DestroyWindow(window);
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
