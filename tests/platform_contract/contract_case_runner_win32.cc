// The entry point of the contract tests on the Win32 backend. As on Linux
// (contract_case_runner.cc), the backend's state lasts for the process, so each case runs in a
// process of its own, one after the other on the same display: this program starts itself once per
// case. Given a filter, it runs what the filter names itself.

// clang-format off
#include <gtest/gtest.h>
#include <windows.h>
// clang-format on

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool RunsCasesItself(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_", 8) == 0) return true;
  }
  return false;
}

// Runs one case in a new process and tells whether it passed. Case names hold only letters,
// digits, "_" and ".", so the command line needs no quoting beyond the program's path.
bool RunCase(const std::wstring& program, const std::string& name) {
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

}  // namespace

int main(int argc, char** argv) {
  const bool itself = RunsCasesItself(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (itself) return RUN_ALL_TESTS();

  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  const std::wstring program(path, length);
  std::vector<std::string> failed;
  int cases = 0;
  const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
  for (int suite = 0; suite < tests.total_test_suite_count(); ++suite) {
    const ::testing::TestSuite& testSuite = *tests.GetTestSuite(suite);
    for (int test = 0; test < testSuite.total_test_count(); ++test) {
      const std::string name =
          std::string(testSuite.name()) + "." + testSuite.GetTestInfo(test)->name();
      ++cases;
      std::fflush(stdout);
      if (!RunCase(program, name)) failed.push_back(name);
    }
  }
  std::printf("contract: %d cases, each in a process of its own; %zu failed\n", cases,
              failed.size());
  for (const std::string& name : failed) std::printf("contract: FAILED %s\n", name.c_str());
  return failed.empty() ? 0 : 1;
}
