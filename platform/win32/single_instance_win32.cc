// One launcher per identity (user and deployment folder) in the desktop session: the first
// process creates a mutex named after the identity in the session's own namespace, open to the
// user alone, and a message-only window whose class is named after it too. A later start finds
// that window, checks that a launcher of this same executable owns it, lets it take the
// foreground and asks it to come forward; the first answers once it has.

#include "platform/win32/windows_api.h"
// clang-format off
#include <sddl.h>
// clang-format on

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/win32/single_instance.h"
#include "platform/win32/user_identity.h"
#include "platform/win32/wide_text.h"

namespace platform {
namespace {

// The message a later start sends to the first's instance window, and the answer that tells it
// a launcher received it: anything else (a window of another program that took the class name,
// a launcher that hangs) leaves the later start to run alone.
constexpr UINT COME_FORWARD = WM_APP + 0x51;
constexpr LRESULT CAME_FORWARD = 0x56454C4B;
// How long the running launcher may take to show its window and to answer.
constexpr std::chrono::milliseconds ANSWER_WAIT{2000};

// Held for the whole process: the mutex goes away with it, and the window lives on the main
// thread, whose message loop answers it.
HANDLE g_claim = nullptr;
HWND g_listener = nullptr;
// What answers a later start: SetInstanceWindow's, once the launcher has its window. Main thread.
void (*g_comeForward)() = nullptr;

::LRESULT CALLBACK ListenerProcedure(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  if (message == COME_FORWARD) {
    if (g_comeForward != nullptr) g_comeForward();
    return CAME_FORWARD;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::wstring ListenerClass(const std::wstring& identity) {
  return L"VelkLauncherInstance." + identity;
}

// The full path of a process's program; empty when it cannot be read.
std::wstring ProgramOf(HANDLE process) {
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process, 0, path.data(), &length)) return {};
  path.resize(length);
  return path;
}

std::wstring ProgramOfProcess(DWORD processId) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return {};
  std::wstring program = ProgramOf(process);
  CloseHandle(process);
  return program;
}

// A control character in a program's path would break the line about it.
std::string Printable(const std::wstring& text) {
  std::string printable = win32::Narrow(text);
  for (char& c : printable) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return printable;
}

// The first launcher's instance window, once it has made it: waits for it, since the first may
// have claimed the identity an instant ago.
HWND FindListener(const std::wstring& className) {
  const auto deadline = std::chrono::steady_clock::now() + ANSWER_WAIT;
  for (;;) {
    const HWND found = FindWindowExW(HWND_MESSAGE, nullptr, className.c_str(), nullptr);
    if (found != nullptr || std::chrono::steady_clock::now() >= deadline) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Asks the running launcher to come forward; true once it has answered.
bool ActivateRunningLauncher(const std::wstring& identity) {
  const HWND listener = FindListener(ListenerClass(identity));
  if (listener == nullptr) {
    std::fputs(
        "velk-launcher: the running launcher shows no instance window; this launcher runs "
        "alone\n",
        stderr);
    return false;
  }
  DWORD owner = 0;
  GetWindowThreadProcessId(listener, &owner);
  const std::wstring program = ProgramOfProcess(owner);
  const std::wstring own = ProgramOf(GetCurrentProcess());
  if (program.empty() || own.empty() ||
      CompareStringOrdinal(program.c_str(), -1, own.c_str(), -1, TRUE) != CSTR_EQUAL) {
    std::fprintf(stderr,
                 "velk-launcher: the launcher's instance window is held by another program "
                 "(process %lu, %s); this launcher runs alone\n",
                 static_cast<unsigned long>(owner),
                 program.empty() ? "unknown" : Printable(program).c_str());
    return false;
  }
  // The player started the launcher again: the running one may take the foreground.
  AllowSetForegroundWindow(owner);
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(listener, COME_FORWARD, 0, 0, SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT,
                           static_cast<UINT>(ANSWER_WAIT.count()), &answer) ||
      answer != static_cast<DWORD_PTR>(CAME_FORWARD)) {
    std::fputs("velk-launcher: the running launcher does not answer; this launcher runs alone\n",
               stderr);
    return false;
  }
  return true;
}

// Makes the instance window that later starts find, on the calling (main) thread.
void Listen(const std::wstring& identity) {
  const std::wstring className = ListenerClass(identity);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = ListenerProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = className.c_str();
  if (RegisterClassExW(&windowClass) == 0) return;
  g_listener = CreateWindowExW(0, className.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               windowClass.hInstance, nullptr);
  if (g_listener == nullptr) {
    std::fputs("velk-launcher: no instance window can be made; a second start is not recognised\n",
               stderr);
  }
}

// True when the mutex's owner is the user this process runs as; an object that another user
// made first (with whatever access list) is no claim of this user's launcher.
bool OwnedByThisUser(HANDLE mutex) {
  DWORD size = 0;
  GetKernelObjectSecurity(mutex, OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
  std::wstring own = win32::CurrentUserSidText();
  if (size == 0 || own.empty()) return false;
  std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
  auto* descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(buffer.data());
  if (!GetKernelObjectSecurity(mutex, OWNER_SECURITY_INFORMATION, descriptor, size, &size)) {
    return false;
  }
  PSID ownerSid = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor, &ownerSid, &defaulted) || ownerSid == nullptr) {
    return false;
  }
  PSID ownSid = nullptr;
  if (!ConvertStringSidToSidW(own.c_str(), &ownSid)) return false;
  const bool same = EqualSid(ownerSid, ownSid) != FALSE;
  LocalFree(ownSid);
  return same;
}

}  // namespace

bool ClaimOnlyInstance(const std::string& identity) {
  if (g_claim != nullptr) return true;
  std::wstring wide;
  // The identity is made of letters, digits, ".", "_" and "-"; a backslash would leave the
  // session's namespace, and a name must fit in a window class's 256 characters.
  if (!win32::Widen(identity, wide) || wide.empty() || wide.size() > 200 ||
      wide.find(L'\\') != std::wstring::npos) {
    std::fprintf(stderr, "velk-launcher: %s cannot name a launcher; this launcher runs alone\n",
                 identity.c_str());
    return true;
  }
  const std::wstring user = win32::CurrentUserSidText();
  // Only the user may open the mutex: another user's process in the session cannot take it
  // over or learn that it exists through it.
  const win32::SecurityDescriptor descriptor(L"O:" + user + L"D:P(A;;GA;;;" + user + L")");
  if (user.empty() || descriptor.Get() == nullptr) {
    std::fputs("velk-launcher: the user's identity cannot be read; this launcher runs alone\n",
               stderr);
    return true;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
  const std::wstring name = L"Local\\" + wide;
  const HANDLE mutex = CreateMutexW(&attributes, FALSE, name.c_str());
  const DWORD created = GetLastError();
  if (mutex == nullptr) {
    std::fprintf(stderr,
                 "velk-launcher: the launcher's name %s is held by another user's program; this "
                 "launcher runs alone\n",
                 win32::Narrow(name).c_str());
    return true;
  }
  if (created == ERROR_ALREADY_EXISTS) {
    if (!OwnedByThisUser(mutex)) {
      CloseHandle(mutex);
      std::fprintf(stderr,
                   "velk-launcher: the launcher's name %s is held by another program, not owned "
                   "by this user's launcher; this launcher runs alone\n",
                   win32::Narrow(name).c_str());
      return true;
    }
    // A running launcher that does not answer is no launcher to the player; this start runs on
    // its own rather than end without a word. It keeps its handle, so the name lives on while
    // either runs.
    if (ActivateRunningLauncher(wide)) {
      CloseHandle(mutex);
      return false;
    }
    g_claim = mutex;
    return true;
  }
  g_claim = mutex;
  Listen(wide);
  return true;
}

namespace win32 {

void SetComeForwardHandler(void (*comeForward)()) {
  g_comeForward = comeForward;
}

}  // namespace win32

}  // namespace platform
