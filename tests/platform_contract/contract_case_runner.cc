// The entry point of the contract tests on a desktop backend. The backend's state lasts for the
// process, as the launcher's does: its window classes stay registered, and once the quit message
// has been taken no message loop runs again. So each case runs in a process of its own, one after
// the other on the same display: this program starts itself once per case
// (contract_case_runner_posix.cc, contract_case_runner_win32.cc). Given a filter (ctest or a
// person picking cases), it runs what the filter names itself.

#include "tests/platform_contract/contract_case_runner.h"

#include <gtest/gtest.h>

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

}  // namespace

int main(int argc, char** argv) {
  const bool itself = RunsCasesItself(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (itself) return RUN_ALL_TESTS();

  std::vector<std::string> failed;
  int cases = 0;
  const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
  for (int suite = 0; suite < tests.total_test_suite_count(); ++suite) {
    const ::testing::TestSuite& testSuite = *tests.GetTestSuite(suite);
    for (int test = 0; test < testSuite.total_test_count(); ++test) {
      const std::string name =
          std::string(testSuite.name()) + "." + testSuite.GetTestInfo(test)->name();
      ++cases;
      // What this process wrote comes before the case's own lines.
      std::fflush(stdout);
      if (!contract::RunCaseInProcessOfItsOwn(name)) failed.push_back(name);
    }
  }
  std::printf("contract: %d cases, each in a process of its own; %zu failed\n", cases,
              failed.size());
  for (const std::string& name : failed) std::printf("contract: FAILED %s\n", name.c_str());
  return failed.empty() ? 0 : 1;
}
