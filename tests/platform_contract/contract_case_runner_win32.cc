// A contract case in a process of its own on the Windows API: this program, started again by its
// own path with CreateProcessW.

#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/platform_contract/contract_case_runner.h"

namespace contract {

bool RunCaseInProcessOfItsOwn(const std::string& name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    std::fprintf(stderr, "contract: this program's path is unknown or too long for %s\n",
                 name.c_str());
    return false;
  }
  const std::wstring program(path, length);
  // Case names hold only letters, digits, "_" and ".", so the command line needs no quoting
  // beyond the program's path.
  std::wstring command = L"\"" + program + L"\" --gtest_filter=";
  command.append(name.begin(), name.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "contract: cannot start the program for %s (error %lu)\n", name.c_str(),
                 static_cast<unsigned long>(GetLastError()));
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exitCode == 0;
}

}  // namespace contract
