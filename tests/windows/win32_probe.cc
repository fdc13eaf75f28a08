// A small launcher-shaped program for the Windows tests of the Win32 backend's parts: each mode
// runs one part the way the launcher does, in a process of its own, so a test can see what
// another process, the log file or standard error got.
//
//   win32_probe arguments OUT            GetProcessArguments, each as UTF-8 and a zero byte, to OUT
//   win32_probe log COUNT LENGTH         StartDiagnosticLog, then COUNT lines of about LENGTH bytes
//                                        on standard error's handle, one through the C runtime's,
//                                        and a last line "probe: still running"
//   win32_probe log-start PROGRAM        StartDiagnosticLog, then StartProgram(PROGRAM) and waits
//                                        for it to end
//   win32_probe instance ID SECONDS OUT  ClaimOnlyInstance(ID); when it holds it, writes "ready"
//                                        to OUT and answers later starts for SECONDS, adding a
//                                        line "forward" to OUT for each; exit code 0, or 10 when
//                                        the running launcher answered and this one should end
//   win32_probe deaf ID SECONDS OUT      claims ID, writes "ready" to OUT, then answers nothing
//   win32_probe window ID SECONDS OUT    a minimised window of the backend's as the instance
//                                        window of ID, then the message loop for SECONDS; each
//                                        change of the window's state is a line
//                                        "iconic=0|1 visible=0|1 foreground=0|1" in OUT
//   win32_probe squat ID SECONDS OUT     holds ID's mutex and instance window as another program
//                                        of the same user would (run it under another name);
//                                        squat-owned makes the mutex exactly as the launcher does

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/diagnostic_log.h"
#include "platform/win32/native_window.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/user_identity.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace {

std::string Utf8(const wchar_t* text) {
  return platform::win32::Narrow(std::wstring(text));
}

void Append(const std::wstring& path, const std::string& text) {
  const HANDLE file =
      CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::wstring g_out;

void NoteForward() {
  Append(g_out, "forward\n");
}

// Delivers messages (the instance window's among them) for `seconds`.
void Pump(int seconds) {
  const UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && message.wParam == timer) break;
    DispatchMessageW(&message);
  }
}

::LRESULT CALLBACK SquatterProcedure(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  // Answers every message as the launcher's instance window would, with its answer guessed.
  if (message >= WM_APP) return 0x56454C4B;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

platform::Window g_window = platform::NO_WINDOW;
std::string g_lastState;

platform::LRESULT ProbeWindowProcedure(platform::Window window, std::uint32_t message,
                                       platform::WPARAM wParam, platform::LPARAM lParam) {
  return platform::DefWindowProc(window, message, wParam, lParam);
}

// Notes the window's state whenever it changes.
void CALLBACK NoteWindowState(HWND, UINT, UINT_PTR, DWORD) {
  const HWND native = platform::win32::NativeWindow(g_window);
  const std::string state =
      "iconic=" + std::to_string(platform::IsIconic(g_window) ? 1 : 0) +
      " visible=" + std::to_string(platform::IsWindowVisible(g_window) ? 1 : 0) +
      " foreground=" + std::to_string(native != nullptr && GetForegroundWindow() == native ? 1 : 0);
  if (state == g_lastState) return;
  g_lastState = state;
  Append(g_out, state + "\n");
}

int RunWindow(const std::string& identity, int seconds) {
  if (!platform::InitializePlatform()) return 3;
  platform::WindowClass windowClass;
  windowClass.name = "ProbeInstanceWindow";
  windowClass.procedure = ProbeWindowProcedure;
  windowClass.hasBackground = true;
  windowClass.background = 0x336699;
  if (!platform::RegisterWindowClass(windowClass)) return 3;
  g_window = platform::CreateTopLevelWindow("ProbeInstanceWindow", "probe", WS_CAPTION, 100, 100,
                                            320, 200, platform::NO_WINDOW);
  platform::ShowWindow(g_window, platform::ShowCommand::Show);
  platform::ShowWindow(g_window, platform::ShowCommand::Minimize);
  if (!platform::ClaimOnlyInstance(identity)) return 10;
  platform::SetInstanceWindow(g_window);
  NoteWindowState(nullptr, 0, 0, 0);
  Append(g_out, "ready\n");
  SetTimer(nullptr, 0, 50, NoteWindowState);
  platform::PostTask([seconds] {
    SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000,
             [](HWND, UINT, UINT_PTR, DWORD) { platform::PostQuitMessage(0); });
  });
  return platform::RunMessageLoop();
}

int Log(int count, int length) {
  const bool kept = platform::StartDiagnosticLog();
  std::fprintf(stderr, "probe: log %s\n", kept ? "kept" : "not kept");
  // The C runtime writes its unbuffered standard error a character at a time, which Wine's pipes
  // take at about 10 KB/s; the many lines go through the Windows handle a line at a time, as a
  // library's would.
  const std::string filler(static_cast<std::size_t>(length > 20 ? length - 20 : 0), 'x');
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  for (int i = 0; i < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", i);
    const std::string line = "probe line " + std::string(number) + " " + filler + "\n";
    DWORD written = 0;
    WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  std::fputs("probe: through the C runtime\n", stderr);
  std::fputs("probe: still running\n", stderr);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"arguments" && argc >= 3) {
    std::string all;
    for (const std::string& argument : platform::GetProcessArguments()) {
      all += argument;
      all.push_back('\0');
    }
    Append(argv[2], all);
    return 0;
  }
  if (mode == L"log" && argc == 4) return Log(_wtoi(argv[2]), _wtoi(argv[3]));
  if (mode == L"log-start" && argc == 3) {
    platform::StartDiagnosticLog();
    std::fputs("probe: starting the program\n", stderr);
    const bool started = platform::StartProgram({Utf8(argv[2])});
    std::fprintf(stderr, "probe: program %s\n", started ? "started" : "not started");
    return started ? 0 : 1;
  }
  if (mode == L"window" && argc == 5) {
    g_out = argv[4];
    return RunWindow(Utf8(argv[2]), _wtoi(argv[3]));
  }
  if ((mode == L"instance" || mode == L"deaf" || mode == L"squat" || mode == L"squat-owned") &&
      argc == 5) {
    const std::string identity = Utf8(argv[2]);
    const int seconds = _wtoi(argv[3]);
    g_out = argv[4];
    if (mode == L"squat" || mode == L"squat-owned") {
      const std::wstring wide = argv[2];
      // squat-owned makes the mutex as the launcher does, owned by the user and open to them
      // alone; squat with the defaults, whose owner may be a group of the user's.
      const std::wstring user = platform::win32::CurrentUserSidText();
      const platform::win32::SecurityDescriptor descriptor(L"O:" + user + L"D:P(A;;GA;;;" + user +
                                                           L")");
      SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
      CreateMutexW(mode == L"squat-owned" ? &attributes : nullptr, FALSE,
                   (L"Local\\" + wide).c_str());
      const std::wstring className = L"VelkLauncherInstance." + wide;
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = SquatterProcedure;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = className.c_str();
      RegisterClassExW(&windowClass);
      CreateWindowExW(0, className.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                      windowClass.hInstance, nullptr);
      Append(g_out, "ready\n");
      Pump(seconds);
      return 0;
    }
    if (!platform::ClaimOnlyInstance(identity)) return 10;
    platform::win32::SetComeForwardHandler(NoteForward);
    Append(g_out, "ready\n");
    if (mode == L"deaf") {
      Sleep(static_cast<DWORD>(seconds) * 1000);
    } else {
      Pump(seconds);
    }
    return 0;
  }
  std::fputs("usage: win32_probe arguments|log|log-start|instance|deaf|squat ...\n", stderr);
  return 2;
}
