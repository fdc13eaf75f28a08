// The ends of the process that the launcher does not choose, in the forms Windows has: the
// session's end (log-off, shut-down), told to every top-level window, and a console's control
// events (Ctrl+C, Ctrl+Break, the console closing) when the launcher was started from one.
// Windows has no signals, and nothing like a lost display connection: the desktop outlives
// every program on it.
//
// Exit codes, chosen to read as the same requests do on Linux: 130 for Ctrl+C and Ctrl+Break
// (128 plus SIGINT's number, which the C runtime raises for both), 143 for the console closing
// and the session ending (128 plus SIGTERM's, the request a desktop session's end sends there).

#include <atomic>
#include <cstdio>

#include "platform/platform.h"
#include "platform/win32/window_table_win32.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

constexpr int EXIT_INTERRUPTED = 130;
constexpr int EXIT_ASKED_TO_END = 143;

void (*g_ending)() = nullptr;
bool g_installed = false;
bool g_endingRan = false;
// Set by the main thread once the handler has run for a console event.
HANDLE g_endingDone = nullptr;

void RunEnding(const char* why, int exitCode) {
  if (g_endingRan) return;
  g_endingRan = true;
  std::fprintf(stderr, "velk-launcher: ending: %s\n", why);
  if (g_ending != nullptr) g_ending();
  PostQuitMessage(exitCode);
}

// On a thread of the system's own: the handler runs on the main thread in its turn. For the
// console's closing, log-off and shut-down, Windows ends the process once this returns, so it
// waits for the handler (Windows allows a few seconds).
BOOL WINAPI OnConsoleEvent(DWORD event) {
  const bool interrupted = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  const char* why = interrupted ? "the console asked to interrupt" : "the console or session ends";
  const int exitCode = interrupted ? EXIT_INTERRUPTED : EXIT_ASKED_TO_END;
  PostTask([why, exitCode] {
    RunEnding(why, exitCode);
    SetEvent(g_endingDone);
  });
  if (!interrupted) WaitForSingleObject(g_endingDone, 4000);
  return TRUE;
}

}  // namespace

namespace win32 {

bool HandleSessionMessage(UINT message, ::WPARAM wParam, ::LRESULT* result) {
  if (!g_installed) return false;
  if (message == WM_QUERYENDSESSION) {
    // The launcher never holds the session back.
    *result = TRUE;
    return true;
  }
  if (message == WM_ENDSESSION) {
    // The session ends once this returns, whatever the loop has still queued: the handler runs
    // here, and the quit message is posted for a loop that may still get its turn.
    if (wParam != 0) RunEnding("the session ends", EXIT_ASKED_TO_END);
    *result = 0;
    return true;
  }
  return false;
}

}  // namespace win32

void SetEndingHandler(void (*ending)()) {
  g_ending = ending;
  if (g_installed) return;
  g_installed = true;
  g_endingDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Without a console this does nothing harmful: no events come.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace platform
