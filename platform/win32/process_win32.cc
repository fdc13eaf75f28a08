// Programs and the process itself on the Windows API: the game client started with
// CreateProcessW and a command line quoted by Windows' own rules, the process's arguments, the
// user's number and the processors the process may use.

#include "platform/win32/windows_api.h"
// clang-format off
#include <sddl.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <bit>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/command_line_quoting.h"
#include "platform/win32/api_results.h"
#include "platform/win32/diagnostic_log_capture.h"
#include "platform/win32/user_identity.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace win32 {

std::wstring CurrentUserSidText() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::wstring text;
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    wchar_t* sid = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
      text = sid;
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  return text;
}

SecurityDescriptor::SecurityDescriptor(const std::wstring& sddl) {
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor_, nullptr)) {
    descriptor_ = nullptr;
  }
}

SecurityDescriptor::~SecurityDescriptor() {
  if (descriptor_ != nullptr) LocalFree(descriptor_);
}

}  // namespace win32

namespace {

// One start at a time: the inheritable duplicates of one start must not reach another's program
// where the system does not narrow inheritance to the list below.
std::mutex g_startLock;

// An inheritable duplicate of a standard handle for one start, closed after it.
struct InheritedHandle {
  HANDLE handle = nullptr;
  InheritedHandle() = default;
  explicit InheritedHandle(HANDLE source) {
    if (!win32::IsUsableHandle(source)) return;
    if (!DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), &handle, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
      handle = nullptr;
    }
  }
  ~InheritedHandle() {
    if (handle != nullptr) CloseHandle(handle);
  }
  InheritedHandle(const InheritedHandle&) = delete;
  InheritedHandle& operator=(const InheritedHandle&) = delete;
};

}  // namespace

bool StartProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  // The program's path is the launcher's own, joined with "/" by portable code; Windows takes
  // either separator, and the game client sees its own path in the usual form.
  std::vector<std::string> arguments = argv;
  for (char& c : arguments[0]) {
    if (c == '/') c = '\\';
  }
  // Only a program image is started directly. CreateProcessW hands a batch file (.bat, .cmd) to
  // the command interpreter, whose own parsing of the arguments would let an address (its & and
  // its quotes) run commands; so nothing but an .exe is started, and a name that Windows would
  // change (a trailing dot or space) is not one.
  const std::string& program = arguments[0];
  constexpr std::string_view EXTENSION = ".exe";
  if (program.size() <= EXTENSION.size() ||
      !std::equal(EXTENSION.begin(), EXTENSION.end(), program.end() - EXTENSION.size(),
                  [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); })) {
    std::fprintf(stderr,
                 "velk-launcher: cannot start %s: only a Windows program (.exe) is started\n",
                 argv[0].c_str());
    return false;
  }
  const std::optional<std::string> line = core::QuoteCommandLine(arguments);
  std::wstring application;
  std::wstring commandLine;
  if (!line || !win32::Widen(arguments[0], application) || !win32::Widen(*line, commandLine)) {
    std::fprintf(stderr,
                 "velk-launcher: cannot start %s: its path or an argument is not text Windows "
                 "can pass\n",
                 argv[0].c_str());
    return false;
  }
  if (commandLine.size() + 1 > core::MAX_COMMAND_LINE_UNITS) {
    std::fprintf(stderr, "velk-launcher: cannot start %s: its command line is too long\n",
                 argv[0].c_str());
    return false;
  }

  std::lock_guard<std::mutex> guard(g_startLock);
  // The program gets the launcher's standard input and output and the standard error the
  // launcher was started with, never the log's pipe, which ends with the launcher; it inherits
  // those three handles and no other.
  const InheritedHandle input(GetStdHandle(STD_INPUT_HANDLE));
  const InheritedHandle output(GetStdHandle(STD_OUTPUT_HANDLE));
  const InheritedHandle error(win32::OriginalStandardError());
  std::vector<HANDLE> inherited;
  for (const InheritedHandle* handle : {&input, &output, &error}) {
    if (handle->handle != nullptr) inherited.push_back(handle->handle);
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  // The game client is shown maximised.
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_SHOWMAXIMIZED;
  std::vector<unsigned char> attributeList;
  DWORD flags = 0;
  if (!inherited.empty()) {
    startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.handle;
    startup.StartupInfo.hStdOutput = output.handle;
    startup.StartupInfo.hStdError = error.handle;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributeList.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeList.data());
    if (size > 0 && InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                    inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
        startup.lpAttributeList = list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
      } else {
        DeleteProcThreadAttributeList(list);
      }
    }
  }

  // No command interpreter and no search: the program is exactly the path given, started in the
  // launcher's working folder with the launcher's environment.
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr,
                                      inherited.empty() ? FALSE : TRUE, flags, nullptr, nullptr,
                                      &startup.StartupInfo, &process);
  const DWORD failure = GetLastError();
  if (startup.lpAttributeList != nullptr) DeleteProcThreadAttributeList(startup.lpAttributeList);
  if (!started) {
    std::fprintf(stderr, "velk-launcher: cannot start %s: %s\n", argv[0].c_str(),
                 win32::DescribeError(failure).c_str());
    return false;
  }
  // The program may outlive the launcher; nothing here waits for it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

std::vector<std::string> GetProcessArguments() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> result;
  if (arguments == nullptr) return result;
  result.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) result.push_back(win32::Narrow(std::wstring(arguments[i])));
  LocalFree(arguments);
  return result;
}

std::uint32_t GetUserId() {
  // Windows names users by security identifiers, not numbers. The launcher needs the number only
  // to tell its users apart in the one-launcher identity, so it is a digest (32-bit FNV-1a) of
  // the identifier's text: the same for a user on every start, and different for the users of
  // one machine but by a rare collision, which the instance's access list still keeps apart.
  const std::wstring sid = win32::CurrentUserSidText();
  std::uint32_t digest = 0x811C9DC5u;
  for (const wchar_t c : sid) {
    digest ^= static_cast<std::uint32_t>(c);
    digest *= 0x01000193u;
  }
  return digest;
}

int CountUsableProcessors() {
  // A process of a machine with more than 64 processors may run in several processor groups
  // (Windows 11 lets it by default); its affinity mask then covers only its first group, and
  // each of its groups counts whole.
  USHORT groups[64];
  USHORT groupCount = 64;
  if (GetProcessGroupAffinity(GetCurrentProcess(), &groupCount, groups) && groupCount > 1) {
    int count = 0;
    for (USHORT i = 0; i < groupCount; ++i) {
      count += static_cast<int>(GetActiveProcessorCount(groups[i]));
    }
    return count > 0 ? count : 1;
  }
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  return std::popcount(static_cast<std::uint64_t>(process));
}

}  // namespace platform
