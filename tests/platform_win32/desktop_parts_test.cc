// The Win32 backend's user-facing parts on real windows under Wine on an X server: painted
// buttons as an MSAA client and the keyboard see them, modal dialogs and message boxes, the
// status panel and desktop notices. Each case makes its own windows and destroys them; the
// native messages are pumped by the case itself, which delivers the backend's queue as well.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/desktop_notification.h"
#include "platform/platform.h"
#include "platform/status_panel.h"
#include "platform/win32/native_window.h"
#include "platform/win32/windows_api.h"
// clang-format off
#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>
// clang-format on
#include "tests/support/temp_folder.h"

namespace {

using platform::Window;

// What the test windows' procedure received, in order.
struct Received {
  Window window;
  std::uint32_t message;
  platform::WPARAM wParam;
  platform::LPARAM lParam;
};
std::vector<Received> g_received;

platform::LRESULT RecordingProc(Window window, std::uint32_t message, platform::WPARAM wParam,
                                platform::LPARAM lParam) {
  if (message == WM_COMMAND || message >= WM_USER) {
    g_received.push_back({window, message, wParam, lParam});
  }
  return platform::DefWindowProc(window, message, wParam, lParam);
}

constexpr const char* TEST_CLASS = "VelkPartsTest";

// Pumps native messages, which also delivers the backend's queue, until `done` or five seconds.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  return true;
}

void Pump(int milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

std::vector<std::uint16_t> CommandsWithCode(std::uint16_t code) {
  std::vector<std::uint16_t> ids;
  for (const Received& r : g_received) {
    if (r.message == WM_COMMAND && ((r.wParam >> 16) & 0xFFFF) == code) {
      ids.push_back(static_cast<std::uint16_t>(r.wParam & 0xFFFF));
    }
  }
  return ids;
}

// The notifications of painted buttons, as "S12" (BN_SETFOCUS of 12), "K12", "C12".
std::string ButtonEvents() {
  std::string events;
  for (const Received& r : g_received) {
    if (r.message != WM_COMMAND || r.lParam != 0) continue;
    const auto code = static_cast<std::uint16_t>((r.wParam >> 16) & 0xFFFF);
    const char* mark = code == BN_SETFOCUS    ? "S"
                       : code == BN_KILLFOCUS ? "K"
                       : code == BN_CLICKED   ? "C"
                                              : "?";
    if (!events.empty()) events += " ";
    events += mark + std::to_string(r.wParam & 0xFFFF);
  }
  return events;
}

class DesktopPartsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(platform::InitializePlatform());
    platform::WindowClass windowClass;
    windowClass.name = TEST_CLASS;
    windowClass.procedure = RecordingProc;
    windowClass.hasBackground = true;
    windowClass.background = 0x203040;
    ASSERT_TRUE(platform::RegisterWindowClass(windowClass));
  }

  void SetUp() override { g_received.clear(); }

  void TearDown() override {
    for (Window window : made_) platform::DestroyWindow(window);
    Pump(50);
  }

  Window MakeTopLevel(int x, int y, int width, int height, Window owner = platform::NO_WINDOW) {
    const Window window = platform::CreateTopLevelWindow(TEST_CLASS, "部件测试", WS_POPUP, x, y,
                                                         width, height, owner);
    EXPECT_NE(window, platform::NO_WINDOW);
    platform::ShowWindow(window, platform::ShowCommand::Show);
    made_.push_back(window);
    return window;
  }

  std::vector<Window> made_;
};

// ---- Painted buttons ----

// Three buttons given out of reading order: the second (12) is the top-left one.
std::vector<platform::PaintedButton> ThreeButtons() {
  return {{11, "充值", {300, 10, 360, 40}},
          {12, "官网", {10, 10, 70, 40}},
          {13, "关闭", {10, 200, 70, 230}}};
}

std::wstring Wide(const char16_t* text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text));
}

// What an MSAA client reads of a window's client object.
struct ClientView {
  HRESULT found = E_FAIL;
  long count = -1;
  std::vector<std::wstring> names;
  std::vector<long> roles;
  std::vector<RECT> locations;
  std::vector<std::wstring> actions;
  HRESULT clicked = E_FAIL;
};

// Reads the window's buttons as a client in another COM apartment does: through
// AccessibleObjectFromWindow, whose object oleacc marshals from the window's thread, and clicks
// child `click` (0 for none) through its default action.
ClientView ReadAsClient(HWND window, long click) {
  ClientView view;
  ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IAccessible* accessible = nullptr;
  view.found =
      ::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&accessible));
  if (SUCCEEDED(view.found) && accessible != nullptr) {
    accessible->get_accChildCount(&view.count);
    for (long i = 1; i <= view.count; ++i) {
      VARIANT child;
      ::VariantInit(&child);
      child.vt = VT_I4;
      child.lVal = i;
      BSTR name = nullptr;
      accessible->get_accName(child, &name);
      view.names.push_back(name != nullptr ? std::wstring(name) : L"<none>");
      ::SysFreeString(name);
      VARIANT role;
      ::VariantInit(&role);
      accessible->get_accRole(child, &role);
      view.roles.push_back(role.vt == VT_I4 ? role.lVal : -1);
      RECT location{};
      long width = 0;
      long height = 0;
      accessible->accLocation(&location.left, &location.top, &width, &height, child);
      location.right = location.left + width;
      location.bottom = location.top + height;
      view.locations.push_back(location);
      BSTR action = nullptr;
      accessible->get_accDefaultAction(child, &action);
      view.actions.push_back(action != nullptr ? std::wstring(action) : L"<none>");
      ::SysFreeString(action);
    }
    if (click > 0) {
      VARIANT child;
      ::VariantInit(&child);
      child.vt = VT_I4;
      child.lVal = click;
      view.clicked = accessible->accDoDefaultAction(child);
    }
    accessible->Release();
  }
  ::CoUninitialize();
  return view;
}

TEST_F(DesktopPartsTest, AnMsaaClientReadsTheButtonsAndClicksOne) {
  const Window skin = MakeTopLevel(120, 80, 400, 300);
  platform::SetPaintedButtons(skin, ThreeButtons());
  HWND native = platform::win32::NativeWindow(skin);
  ASSERT_NE(native, nullptr);

  bool read = false;
  ClientView view;
  std::thread client([&] {
    view = ReadAsClient(native, 2);
    read = true;
  });
  // The window's thread answers the client's calls while it pumps.
  const bool answered = PumpUntil([&] { return read; }, 20000);
  client.join();
  ASSERT_TRUE(answered);
  ASSERT_EQ(view.found, S_OK);
  ASSERT_EQ(view.count, 3);
  const std::vector<std::wstring> names = {Wide(u"充值"), Wide(u"官网"), Wide(u"关闭")};
  EXPECT_EQ(view.names, names);
  RECT frame{};
  ::GetWindowRect(native, &frame);
  const int scale = platform::GetDisplayScale();
  // The run at 200 % is one: the rectangles below are then twice the launcher's.
  if (const char* dpi = std::getenv("VELK_WINE_DPI")) {
    EXPECT_EQ(scale, std::atoi(dpi) / 96);
  }
  const std::vector<platform::PaintedButton> buttons = ThreeButtons();
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(view.roles[i], ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(view.actions[i], L"click");
    EXPECT_EQ(view.locations[i].left, frame.left + buttons[i].rect.left * scale);
    EXPECT_EQ(view.locations[i].top, frame.top + buttons[i].rect.top * scale);
    EXPECT_EQ(view.locations[i].right, frame.left + buttons[i].rect.right * scale);
    EXPECT_EQ(view.locations[i].bottom, frame.top + buttons[i].rect.bottom * scale);
  }
  EXPECT_EQ(view.clicked, S_OK);
  // The click is posted, as Enter's is.
  EXPECT_TRUE(PumpUntil([] { return !CommandsWithCode(BN_CLICKED).empty(); }));
  EXPECT_EQ(CommandsWithCode(BN_CLICKED), std::vector<std::uint16_t>{12});

  // Replaced buttons are what the next client reads; none leaves a plain window.
  platform::SetPaintedButtons(skin, {{21, "论坛", {5, 5, 50, 30}}});
  read = false;
  std::thread again([&] {
    view = ReadAsClient(native, 0);
    read = true;
  });
  PumpUntil([&] { return read; }, 20000);
  again.join();
  ASSERT_EQ(view.count, 1);
  EXPECT_EQ(view.names[0], Wide(u"论坛"));
  platform::SetPaintedButtons(skin, {});
  read = false;
  std::thread none([&] {
    view = ReadAsClient(native, 0);
    read = true;
  });
  PumpUntil([&] { return read; }, 20000);
  none.join();
  EXPECT_NE(view.count, 1) << "the removed button is still read";
}

// Runs this program again as the client of another process, with `variables` set for it, and
// pumps this one's messages (which answer the client's calls) until it ends. Returns its exit
// code.
DWORD RunThisProgram(const std::wstring& filter,
                     const std::vector<std::pair<std::wstring, std::wstring>>& variables) {
  wchar_t program[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(program) + L"\" --gtest_filter=" + filter;
  for (const auto& [name, value] : variables)
    ::SetEnvironmentVariableW(name.c_str(), value.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
  for (const auto& [name, value] : variables) ::SetEnvironmentVariableW(name.c_str(), nullptr);
  if (!started) return 1000;
  PumpUntil([&] { return ::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, 60000);
  DWORD code = 1001;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return code;
}

// The client side of the case below, in a process of its own: reads the window named by
// VELK_MSAA_WINDOW, clicks its third button and writes what it read to VELK_MSAA_REPORT.
TEST_F(DesktopPartsTest, MsaaClientProcess) {
  const char* window = std::getenv("VELK_MSAA_WINDOW");
  const char* report = std::getenv("VELK_MSAA_REPORT");
  if (window == nullptr || report == nullptr) GTEST_SKIP() << "run by the case below";
  const ClientView view =
      ReadAsClient(reinterpret_cast<HWND>(std::strtoull(window, nullptr, 10)), 3);
  std::FILE* out = std::fopen(report, "w");
  ASSERT_NE(out, nullptr);
  std::fprintf(out, "found %ld count %ld clicked %ld\n", static_cast<long>(view.found), view.count,
               static_cast<long>(view.clicked));
  // Names as their UTF-16 units in hexadecimal, whatever the code page.
  for (std::size_t i = 0; i < view.names.size(); ++i) {
    for (wchar_t unit : view.names[i]) std::fprintf(out, "%04x", static_cast<unsigned>(unit));
    std::fprintf(out, "|%ld|%ld,%ld,%ld,%ld|%ls\n", view.roles[i], view.locations[i].left,
                 view.locations[i].top, view.locations[i].right, view.locations[i].bottom,
                 view.actions[i].c_str());
  }
  std::fclose(out);
}

TEST_F(DesktopPartsTest, AnotherProcessReadsTheButtonsAndClicksOne) {
  if (std::getenv("VELK_MSAA_WINDOW") != nullptr) GTEST_SKIP() << "the client process itself";
  const Window skin = MakeTopLevel(150, 90, 400, 300);
  platform::SetPaintedButtons(skin, ThreeButtons());
  HWND native = platform::win32::NativeWindow(skin);
  test_support::TempFolder temp;
  const std::wstring report = (temp.path() / L"report.txt").wstring();
  const DWORD code = RunThisProgram(
      L"DesktopPartsTest.MsaaClientProcess",
      {{L"VELK_MSAA_WINDOW", std::to_wstring(reinterpret_cast<std::uintptr_t>(native))},
       {L"VELK_MSAA_REPORT", report}});
  EXPECT_EQ(code, 0u);
  std::FILE* in = _wfopen(report.c_str(), L"r");
  ASSERT_NE(in, nullptr);
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof(buffer), in) != nullptr) text += buffer;
  std::fclose(in);
  RECT frame{};
  ::GetWindowRect(native, &frame);
  const int s = platform::GetDisplayScale();
  std::string wanted = "found 0 count 3 clicked 0\n";
  const std::vector<platform::PaintedButton> buttons = ThreeButtons();
  const char* names[] = {"5145503c", "5b987f51", "517395ed"};
  for (std::size_t i = 0; i < 3; ++i) {
    const platform::Rect& r = buttons[i].rect;
    wanted += std::string(names[i]) + "|" + std::to_string(ROLE_SYSTEM_PUSHBUTTON) + "|" +
              std::to_string(frame.left + r.left * s) + "," +
              std::to_string(frame.top + r.top * s) + "," +
              std::to_string(frame.left + r.right * s) + "," +
              std::to_string(frame.top + r.bottom * s) + "|click\n";
  }
  EXPECT_EQ(text, wanted);
  EXPECT_TRUE(PumpUntil([] { return !CommandsWithCode(BN_CLICKED).empty(); }));
  EXPECT_EQ(CommandsWithCode(BN_CLICKED), std::vector<std::uint16_t>{13});
}

// Presses a key through the system's input, as a keyboard does, with Shift held when asked.
void PressKey(WORD key, bool shift = false) {
  std::vector<INPUT> inputs;
  auto add = [&](WORD code, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  if (shift) add(VK_SHIFT, false);
  add(key, false);
  add(key, true);
  if (shift) add(VK_SHIFT, true);
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  Pump(150);
}

// The focus events that assistive technologies get for a window's client children, as child ids.
HWND g_focusWindow = nullptr;
std::string g_focusEvents;
void CALLBACK RecordFocusEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child,
                               DWORD, DWORD) {
  if (event != EVENT_OBJECT_FOCUS || window != g_focusWindow || object != OBJID_CLIENT ||
      child <= 0) {
    return;
  }
  if (!g_focusEvents.empty()) g_focusEvents += " ";
  g_focusEvents += std::to_string(child);
}

TEST_F(DesktopPartsTest, TabMovesThroughButtonsAndChildrenInReadingOrderAndEnterClicks) {
  const Window skin = MakeTopLevel(100, 100, 400, 300);
  platform::SetPaintedButtons(skin, ThreeButtons());
  // A tab-stop child between the first row of buttons and the last button.
  const Window child = platform::CreateChildWindow(
      TEST_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 100, 80, 30, skin);
  ASSERT_NE(child, platform::NO_WINDOW);
  HWND native = platform::win32::NativeWindow(skin);
  ::SetForegroundWindow(native);
  ::SetFocus(native);
  Pump(200);
  ASSERT_EQ(::GetForegroundWindow(), native);
  EXPECT_EQ(ButtonEvents(), "") << "no button takes the focus on its own";
  g_focusWindow = native;
  g_focusEvents.clear();
  HWINEVENTHOOK focusHook =
      ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, RecordFocusEvent,
                        ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(focusHook, nullptr);

  PressKey(VK_TAB);
  EXPECT_EQ(ButtonEvents(), "S12");
  PressKey(VK_TAB);
  EXPECT_EQ(ButtonEvents(), "S12 K12 S11");
  PressKey(VK_TAB);
  EXPECT_EQ(::GetFocus(), platform::win32::NativeWindow(child));
  EXPECT_EQ(ButtonEvents(), "S12 K12 S11 K11");
  PressKey(VK_TAB);
  EXPECT_EQ(ButtonEvents(), "S12 K12 S11 K11 S13");
  EXPECT_EQ(::GetFocus(), native);
  // Around again, and back.
  PressKey(VK_TAB);
  PressKey(VK_TAB, true);
  EXPECT_EQ(ButtonEvents(), "S12 K12 S11 K11 S13 K13 S12 K12 S13");
  // Screen readers follow: the buttons' child ids (12 is the second, 11 the first, 13 the third).
  EXPECT_EQ(g_focusEvents, "2 1 3 2 3");
  ::UnhookWinEvent(focusHook);
  g_received.clear();
  PressKey(VK_RETURN);
  PressKey(VK_SPACE);
  EXPECT_EQ(ButtonEvents(), "C13 C13");

  // The window losing the focus takes it from the button; getting it back gives it again.
  g_received.clear();
  ::SetFocus(nullptr);
  Pump(100);
  ::SetFocus(native);
  Pump(100);
  EXPECT_EQ(ButtonEvents(), "K13 S13");
}

// ---- Dialogs ----

struct DialogProbe {
  platform::LPARAM parameter = 0;
  Window dialog = platform::NO_WINDOW;
  std::function<void(Window dialog)> onInit;
  std::vector<std::uint16_t> commands;
};
DialogProbe* g_probe = nullptr;

// Ends the dialog with the first command it gets.
platform::LRESULT ProbeDialogProc(Window dialog, std::uint32_t message, platform::WPARAM wParam,
                                  platform::LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    g_probe->parameter = lParam;
    g_probe->dialog = dialog;
    if (g_probe->onInit) {
      platform::PostTask([dialog] { g_probe->onInit(dialog); });
    }
    return 1;
  }
  if (message == WM_COMMAND) {
    const std::uint16_t command = platform::LowWord(wParam);
    g_probe->commands.push_back(command);
    platform::EndDialog(dialog, command);
    return 1;
  }
  if (message == WM_USER + 7) {
    g_probe->commands.push_back(static_cast<std::uint16_t>(wParam));
    return 1;
  }
  return 0;
}

platform::DialogTemplate TwoButtons(bool withDefault) {
  using Kind = platform::DialogControl::Kind;
  platform::DialogTemplate dialog;
  dialog.caption = "确认";
  dialog.fontFamily = "Tahoma";
  dialog.fontPoints = 9;
  dialog.width = 160;
  dialog.height = 60;
  dialog.controls = {
      {Kind::StaticText, 0, "要关闭吗？", 7, 7, 140, 8},
      {withDefault ? Kind::DefaultButton : Kind::Button, 31, "关闭", 40, 40, 50, 14},
      {Kind::Button, 32, "取消", 100, 40, 50, 14},
  };
  return dialog;
}

std::wstring TextOf(HWND window) {
  wchar_t text[256] = {};
  ::GetWindowTextW(window, text, 256);
  return text;
}

// Whether the font a control draws in has a glyph for every character of its text: Chinese
// text in a font without Chinese glyphs shows as empty boxes.
bool DrawsAllOf(HWND control, const std::wstring& text) {
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  HDC dc = ::GetDC(control);
  HGDIOBJ previous = ::SelectObject(dc, font != nullptr ? font : ::GetStockObject(SYSTEM_FONT));
  std::wstring drawn;
  for (wchar_t unit : text) {
    if (unit >= 0x20) drawn += unit;
  }
  std::vector<WORD> glyphs(drawn.size());
  ::GetGlyphIndicesW(dc, drawn.c_str(), static_cast<int>(drawn.size()), glyphs.data(),
                     GGI_MARK_NONEXISTING_GLYPHS);
  ::SelectObject(dc, previous);
  ::ReleaseDC(control, dc);
  for (WORD glyph : glyphs) {
    if (glyph == 0xFFFF) return false;
  }
  return true;
}

HWND NativeOf(Window window) {
  return platform::win32::NativeWindow(window);
}

TEST_F(DesktopPartsTest, ADialogRunsModallyCentredOverItsOwnerWithPostsFlowing) {
  const Window owner = MakeTopLevel(200, 150, 500, 400);
  const Window other = MakeTopLevel(20, 20, 100, 100);
  DialogProbe probe;
  g_probe = &probe;
  bool checked = false;
  probe.onInit = [&](Window dialog) {
    HWND native = NativeOf(dialog);
    EXPECT_NE(native, nullptr);
    EXPECT_TRUE(platform::IsWindow(dialog));
    // The default button has the focus, and no other window of the launcher takes input.
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(native, 31));
    EXPECT_FALSE(::IsWindowEnabled(NativeOf(owner)));
    EXPECT_FALSE(::IsWindowEnabled(NativeOf(other)));
    EXPECT_EQ(::GetWindow(native, GW_OWNER), NativeOf(owner));
    RECT own{};
    RECT over{};
    ::GetWindowRect(native, &own);
    ::GetWindowRect(NativeOf(owner), &over);
    EXPECT_LE(std::abs((own.left + own.right) - (over.left + over.right)), 2);
    EXPECT_LE(std::abs((own.top + own.bottom) - (over.top + over.bottom)), 2);
    wchar_t caption[16] = {};
    ::GetWindowTextW(native, caption, 16);
    EXPECT_EQ(std::wstring(caption), Wide(u"确认"));
    HWND text = ::FindWindowExW(native, nullptr, L"Static", nullptr);
    EXPECT_TRUE(DrawsAllOf(text, Wide(u"要关闭吗？"))) << "the dialog's font has no glyphs for it";
    // Posted messages reach the owner's procedure and the dialog's own while it runs.
    platform::PostMessage(owner, WM_USER + 1, 5, 0);
    platform::PostMessage(dialog, WM_USER + 7, 77, 0);
    platform::PostTask([&, dialog] {
      checked = true;
      platform::EndDialog(owner, 9);  // not a dialog: nothing happens
      platform::EndDialog(dialog, 4242);
    });
  };
  const platform::LRESULT result =
      platform::DialogBox(TwoButtons(true), owner, ProbeDialogProc, 99);
  EXPECT_TRUE(checked);
  EXPECT_EQ(result, 4242);
  EXPECT_EQ(probe.parameter, 99);
  EXPECT_EQ(probe.commands, std::vector<std::uint16_t>{77});
  ASSERT_EQ(g_received.size(), 1u);
  EXPECT_EQ(g_received[0].message, WM_USER + 1u);
  EXPECT_FALSE(platform::IsWindow(probe.dialog));
  EXPECT_TRUE(platform::IsWindow(owner));
  EXPECT_TRUE(::IsWindowEnabled(NativeOf(owner)));
  EXPECT_TRUE(::IsWindowEnabled(NativeOf(other)));
  g_probe = nullptr;
}

TEST_F(DesktopPartsTest, KeysClicksAndTheCloseRequestGiveTheirCommands) {
  struct Case {
    const char* what;
    bool withDefault;
    std::function<void(HWND dialog)> act;
    std::uint16_t wanted;
  };
  const Case cases[] = {
      {"Enter gives the default button's id", true,
       [](HWND d) {
         ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
         static_cast<void>(d);
       },
       31},
      {"Enter without a default button gives IDOK", false,
       [](HWND d) { ::PostMessageW(d, WM_KEYDOWN, VK_RETURN, 0); }, IDOK},
      {"Escape gives IDCANCEL", true,
       [](HWND d) {
         ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
         static_cast<void>(d);
       },
       IDCANCEL},
      {"the desktop's close request gives IDCANCEL", true,
       [](HWND d) { ::PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL},
      {"a click gives the button's id", true,
       [](HWND d) { ::PostMessageW(::GetDlgItem(d, 32), BM_CLICK, 0, 0); }, 32},
  };
  const Window owner = MakeTopLevel(200, 150, 500, 400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogProbe probe;
    g_probe = &probe;
    probe.onInit = [&](Window dialog) { c.act(NativeOf(dialog)); };
    const platform::LRESULT result =
        platform::DialogBox(TwoButtons(c.withDefault), owner, ProbeDialogProc, 0);
    EXPECT_EQ(result, c.wanted);
    EXPECT_EQ(probe.commands, std::vector<std::uint16_t>{c.wanted});
  }
  g_probe = nullptr;
}

TEST_F(DesktopPartsTest, ADialogWhoseOwnerGoesReturnsZero) {
  const Window owner = MakeTopLevel(200, 150, 500, 400);
  DialogProbe probe;
  g_probe = &probe;
  probe.onInit = [&](Window) { platform::DestroyWindow(owner); };
  EXPECT_EQ(platform::DialogBox(TwoButtons(true), owner, ProbeDialogProc, 0), 0);
  EXPECT_FALSE(platform::IsWindow(owner));
  EXPECT_FALSE(platform::IsWindow(probe.dialog));
  EXPECT_TRUE(probe.commands.empty());
  made_.clear();
  g_probe = nullptr;
}

TEST_F(DesktopPartsTest, ADialogWithoutAProcedureIsNotMade) {
  const Window owner = MakeTopLevel(200, 150, 500, 400);
  EXPECT_EQ(platform::DialogBox(TwoButtons(true), owner, nullptr, 0), -1);
  EXPECT_TRUE(::IsWindowEnabled(NativeOf(owner)));
}

std::wstring ClipboardText() {
  std::wstring text;
  if (!::OpenClipboard(nullptr)) return L"<no clipboard>";
  HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  if (data != nullptr) {
    const auto* units = static_cast<const wchar_t*>(::GlobalLock(data));
    if (units != nullptr) text = units;
    ::GlobalUnlock(data);
  }
  ::CloseClipboard();
  return text;
}

// Presses Ctrl+C through the system's input, as the keyboard does.
void PressControlC() {
  INPUT inputs[4] = {};
  const WORD keys[4] = {VK_CONTROL, 'C', 'C', VK_CONTROL};
  for (int i = 0; i < 4; ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = keys[i];
    inputs[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
  }
  ::SendInput(4, inputs, sizeof(INPUT));
}

// The message box's window: the launcher's enabled dialog of this thread.
HWND FindMessageBox(HWND owner) {
  HWND found = nullptr;
  for (HWND at = ::GetWindow(::GetDesktopWindow(), GW_CHILD); at != nullptr;
       at = ::GetWindow(at, GW_HWNDNEXT)) {
    if (::GetWindow(at, GW_OWNER) == owner && ::IsWindowEnabled(at) &&
        ::GetWindowThreadProcessId(at, nullptr) == ::GetCurrentThreadId()) {
      found = at;
    }
  }
  return found;
}

// Runs `step` once, after the input queued before it: a timer's message comes after input and
// posted messages, and the dialog's own loop dispatches it, as it does the keys.
std::function<void()> g_afterInput;
void CALLBACK RunAfterInput(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  std::function<void()> step = std::move(g_afterInput);
  step();
}
void AfterInput(std::function<void()> step) {
  g_afterInput = std::move(step);
  ::SetTimer(nullptr, 0, 300, RunAfterInput);
}

TEST_F(DesktopPartsTest, AMessageBoxTextCanBeSelectedAndCopied) {
  const Window owner = MakeTopLevel(200, 150, 500, 400);
  platform::MessageBoxTemplate box;
  box.caption = "下载失败";
  box.text = "无法写入文件：\nC:\\users\\player\\Documents\\补丁.zip";
  box.buttonText = "知道了";
  box.fontFamily = "Tahoma";
  box.fontPoints = 9;
  const std::wstring shown = Wide(u"无法写入文件：\r\nC:\\users\\player\\Documents\\补丁.zip");
  bool checked = false;
  HWND edit = nullptr;
  HWND button = nullptr;
  platform::PostTask([&] {
    HWND dialog = FindMessageBox(NativeOf(owner));
    ASSERT_NE(dialog, nullptr);
    edit = ::FindWindowExW(dialog, nullptr, L"Edit", nullptr);
    button = ::FindWindowExW(dialog, nullptr, L"Button", nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(TextOf(edit), shown);
    EXPECT_NE(::GetWindowLongW(edit, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_EQ(TextOf(button), Wide(u"知道了"));
    EXPECT_EQ(TextOf(dialog), Wide(u"下载失败"));
    EXPECT_EQ(::GetFocus(), button);
    EXPECT_TRUE(DrawsAllOf(edit, shown)) << "the text's font has no glyphs for it";
    EXPECT_TRUE(DrawsAllOf(button, Wide(u"知道了")));
    // Ctrl+C with nothing selected copies the whole text.
    PressControlC();
    AfterInput([&] {
      EXPECT_EQ(ClipboardText(), shown);
      // A part selected in the text is what the text copies.
      ::SendMessageW(edit, EM_SETSEL, 0, 7);
      ::SendMessageW(edit, WM_COPY, 0, 0);
      EXPECT_EQ(ClipboardText(), Wide(u"无法写入文件："));
      // The text cannot be changed.
      ::SendMessageW(edit, WM_CHAR, L'x', 0);
      EXPECT_EQ(TextOf(edit), shown);
      checked = true;
      ::PostMessageW(button, WM_KEYDOWN, VK_ESCAPE, 0);
    });
  });
  EXPECT_EQ(platform::MessageBox(box, owner), IDOK);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(::IsWindowEnabled(NativeOf(owner)));
}

// The quit message ends a running dialog with 0, and the loop after it still ends with the
// quit's exit code. Run in a process of its own (below), since the quit ends the loop for good.
TEST_F(DesktopPartsTest, QuitInsideADialogChild) {
  if (std::getenv("VELK_QUIT_CHILD") == nullptr) GTEST_SKIP() << "run by the case below";
  const Window owner = MakeTopLevel(200, 150, 500, 400);
  DialogProbe probe;
  g_probe = &probe;
  probe.onInit = [](Window) { platform::PostQuitMessage(7); };
  const platform::LRESULT result = platform::DialogBox(TwoButtons(true), owner, ProbeDialogProc, 0);
  const platform::LRESULT boxResult = platform::MessageBox({"a", "b", "c", "Tahoma", 9}, owner);
  const int code = platform::RunMessageLoop();
  std::printf("dialog %lld box %lld loop %d\n", static_cast<long long>(result),
              static_cast<long long>(boxResult), code);
  std::fflush(stdout);
  std::_Exit(result == 0 && boxResult == 0 && code == 7 ? 0 : 1);
}

TEST_F(DesktopPartsTest, TheQuitMessageEndsARunningDialogWithZero) {
  wchar_t program[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring command =
      L"\"" + std::wstring(program) + L"\" --gtest_filter=DesktopPartsTest.QuitInsideADialogChild";
  ::SetEnvironmentVariableW(L"VELK_QUIT_CHILD", L"1");
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
  ::SetEnvironmentVariableW(L"VELK_QUIT_CHILD", nullptr);
  ASSERT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 99;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  EXPECT_EQ(code, 0u) << "the child's dialog, message box or loop did not end as the quit asks";
}

// ---- The status panel ----

struct PanelControls {
  std::vector<HWND> statics;
  std::vector<HWND> bars;
  std::vector<HWND> buttons;
};

PanelControls ShownControls(HWND panel) {
  PanelControls controls;
  for (HWND at = ::GetWindow(panel, GW_CHILD); at != nullptr; at = ::GetWindow(at, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(at)) continue;
    wchar_t name[64] = {};
    ::GetClassNameW(at, name, 64);
    const std::wstring className = name;
    if (className == L"Static") controls.statics.push_back(at);
    if (className == PROGRESS_CLASSW) controls.bars.push_back(at);
    if (className == L"Button") controls.buttons.push_back(at);
  }
  return controls;
}

TEST_F(DesktopPartsTest, TheStatusPanelShowsItsRowsAndPostsItsButtons) {
  const Window host = MakeTopLevel(100, 100, 600, 400);
  EXPECT_EQ(platform::CreateStatusPanel(platform::NO_WINDOW, 0, 0, 100), platform::NO_WINDOW);
  const Window panel = platform::CreateStatusPanel(host, 20, 300, 500);
  ASSERT_NE(panel, platform::NO_WINDOW);
  EXPECT_FALSE(platform::IsWindowVisible(panel));
  HWND native = NativeOf(panel);

  std::vector<platform::StatusRow> rows(2);
  rows[0].lead = "下载中";
  rows[0].text = "补丁.zip";
  rows[0].figures = "1.0 MB / 2.0 MB  50%";
  rows[0].percent = 50;
  rows[1].text = "客户端.exe";
  rows[1].percent = 140;
  rows[1].buttonText = "打开文件夹";
  rows[1].buttonCommand = 4711;
  platform::SetStatusRows(panel, rows);
  Pump(50);
  EXPECT_TRUE(platform::IsWindowVisible(panel));
  const platform::Rect area = platform::GetWindowRect(panel);
  EXPECT_EQ(area.Height(), 2 * platform::STATUS_ROW_HEIGHT + 6);
  EXPECT_EQ(area.Width(), 500);
  PanelControls shown = ShownControls(native);
  // Row 1: lead, text, figures; row 2: its text alone.
  ASSERT_EQ(shown.statics.size(), 4u);
  EXPECT_EQ(TextOf(shown.statics[0]), Wide(u"下载中"));
  EXPECT_TRUE(DrawsAllOf(shown.statics[0], Wide(u"下载中")));
  EXPECT_TRUE(
      DrawsAllOf(shown.buttons.empty() ? shown.statics[0] : shown.buttons[0], Wide(u"打开文件夹")));
  EXPECT_EQ(TextOf(shown.statics[1]), Wide(u"补丁.zip"));
  EXPECT_EQ(TextOf(shown.statics[2]), L"1.0 MB / 2.0 MB  50%");
  EXPECT_EQ(TextOf(shown.statics[3]), Wide(u"客户端.exe"));
  ASSERT_EQ(shown.bars.size(), 2u);
  EXPECT_EQ(::SendMessageW(shown.bars[0], PBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(::SendMessageW(shown.bars[1], PBM_GETPOS, 0, 0), 100) << "a share above 100 is full";
  EXPECT_EQ(TextOf(shown.bars[0]), Wide(u"补丁.zip")) << "the bar is named by what it measures";
  // The panel and its bar are drawn in the skin's night blue and gold, not the theme's colours.
  Pump(300);
  HDC screen = ::GetDC(nullptr);
  RECT bar{};
  ::GetWindowRect(shown.bars[0], &bar);
  RECT frame{};
  ::GetWindowRect(native, &frame);
  EXPECT_EQ(::GetPixel(screen, bar.left + (bar.right - bar.left) / 4, (bar.top + bar.bottom) / 2),
            RGB(0xd9, 0xa9, 0x3f))
      << "the filled part of the bar";
  EXPECT_EQ(::GetPixel(screen, frame.left + 3, frame.bottom - 3), RGB(0x0e, 0x10, 0x1c))
      << "the panel's background";
  ::ReleaseDC(nullptr, screen);
  ASSERT_EQ(shown.buttons.size(), 1u);
  EXPECT_EQ(TextOf(shown.buttons[0]), Wide(u"打开文件夹"));
  const HWND button = shown.buttons[0];

  ::SendMessageW(button, BM_CLICK, 0, 0);
  EXPECT_TRUE(PumpUntil([] { return !CommandsWithCode(0).empty(); }));
  EXPECT_EQ(CommandsWithCode(0), std::vector<std::uint16_t>{4711});
  EXPECT_EQ(g_received[0].window, host) << "the command goes to the panel's parent";

  // An update keeps the rows that stay, and their button; a row without a share has no bar.
  rows[0].percent = -1;
  rows[1].figures = "完成";
  platform::SetStatusRows(panel, rows);
  Pump(50);
  shown = ShownControls(native);
  ASSERT_EQ(shown.buttons.size(), 1u);
  EXPECT_EQ(shown.buttons[0], button);
  EXPECT_EQ(shown.bars.size(), 1u);

  platform::SetStatusRows(panel, {rows[0]});
  Pump(50);
  shown = ShownControls(native);
  EXPECT_TRUE(shown.buttons.empty());
  EXPECT_FALSE(::IsWindow(button)) << "a row that goes takes its button with it";
  EXPECT_EQ(platform::GetWindowRect(panel).Height(), platform::STATUS_ROW_HEIGHT + 6);

  platform::SetStatusRows(panel, {});
  EXPECT_FALSE(platform::IsWindowVisible(panel));
  platform::SetStatusRows(host, rows);  // not a panel: nothing happens
  EXPECT_TRUE(ShownControls(NativeOf(host)).statics.empty());
}

// ---- Desktop notices and folders ----

// Explorer's window for a folder, which Wine's Explorer captions with the folder's name.
bool ExplorerShows(const std::wstring& name) {
  return PumpUntil(
      [&] {
        HWND found = ::FindWindowW(L"ExplorerWClass", name.c_str());
        return found != nullptr && ::IsWindowVisible(found);
      },
      15000);
}

std::string Utf8(const std::wstring& text) {
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(size > 0 ? size - 1 : 0));
  return utf8;
}

TEST_F(DesktopPartsTest, OpenFolderOpensOnlyFoldersInExplorer) {
  test_support::TempFolder temp;
  const std::wstring name = Wide(u"补丁 下载");
  const std::filesystem::path folder = temp.path() / name;
  std::filesystem::create_directory(folder);
  const std::filesystem::path file = folder / L"setup.exe";
  std::FILE* made = _wfopen(file.c_str(), L"wb");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  EXPECT_FALSE(platform::OpenFolder(Utf8(file.wstring()))) << "a file is never handed to the shell";
  EXPECT_FALSE(platform::OpenFolder(Utf8((folder / L"missing").wstring())));
  EXPECT_FALSE(platform::OpenFolder(""));
  EXPECT_TRUE(platform::OpenFolder(Utf8(folder.wstring())));
  EXPECT_TRUE(ExplorerShows(name));
  EXPECT_EQ(::FindWindowW(L"ExplorerWClass", L"setup.exe"), nullptr);
}

bool IconStands(HWND noticeWindow) {
  NOTIFYICONDATAW probe{};
  probe.cbSize = sizeof(probe);
  probe.hWnd = noticeWindow;
  probe.uID = 1;
  return ::Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

// Wine's notification area takes the balloon, as Windows' does; a click on it opens the folder.
TEST_F(DesktopPartsTest, ANoticeStandsUntilItsClickOpensTheFolder) {
  test_support::TempFolder temp;
  const std::wstring name = Wide(u"通知 文件夹");
  std::filesystem::create_directory(temp.path() / name);
  const Window host = MakeTopLevel(100, 100, 300, 200);
  platform::DesktopNotification notice;
  notice.applicationName = "Velkaran";
  notice.title = "下载完成";
  notice.body = "补丁.zip";
  notice.folder = Utf8((temp.path() / name).wstring());
  notice.openFolderLabel = "打开文件夹";
  platform::ShowDesktopNotification(notice, host, 900, 31);
  Pump(300);
  EXPECT_TRUE(CommandsWithCode(0).empty()) << "the notice was handed back";
  HWND noticeWindow = ::FindWindowExW(HWND_MESSAGE, nullptr, L"VelkDesktopNotice", nullptr);
  ASSERT_NE(noticeWindow, nullptr);
  EXPECT_TRUE(IconStands(noticeWindow));

  // The notification area tells of the click on the balloon as NOTIFYICON_VERSION_4 does.
  ::SendMessageW(noticeWindow, WM_APP + 1, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
  EXPECT_TRUE(ExplorerShows(name));
  EXPECT_FALSE(IconStands(noticeWindow)) << "the answered notice leaves the notification area";
}

}  // namespace

namespace {

// Without a notification area (Explorer's taskbar gone), the notice comes back to the launcher,
// which shows it itself. Last, since the taskbar stays gone for the rest of the program.
TEST_F(DesktopPartsTest, WithoutANotificationAreaTheNoticeIsHandedBack) {
  HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
  ASSERT_NE(tray, nullptr) << "Wine's Explorer keeps a notification area";
  DWORD explorer = 0;
  ::GetWindowThreadProcessId(tray, &explorer);
  HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, explorer);
  ASSERT_NE(process, nullptr);
  ::TerminateProcess(process, 0);
  ::WaitForSingleObject(process, 10000);
  ::CloseHandle(process);
  ASSERT_TRUE(PumpUntil([] { return ::FindWindowW(L"Shell_TrayWnd", nullptr) == nullptr; }));

  const Window host = MakeTopLevel(100, 100, 300, 200);
  platform::DesktopNotification notice;
  notice.applicationName = "Velkaran";
  notice.title = "下载失败";
  notice.body = "补丁.zip";
  platform::ShowDesktopNotification(notice, host, 901, 77);
  EXPECT_TRUE(PumpUntil([] { return !CommandsWithCode(0).empty(); }));
  EXPECT_EQ(CommandsWithCode(0), std::vector<std::uint16_t>{901});
  ASSERT_FALSE(g_received.empty());
  EXPECT_EQ(g_received[0].window, host);
  EXPECT_EQ(g_received[0].lParam, 77);
}

}  // namespace
