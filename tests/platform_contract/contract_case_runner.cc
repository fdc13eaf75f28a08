// The entry point of the contract tests on the desktop backend. The backend's state lasts for the
// process, as the launcher's does: its window classes stay registered, and once the quit message
// has been taken no message loop runs again. So each case runs in a process of its own, one after
// the other on the same X server: this program starts itself once per case. Given a filter
// (ctest or a person picking cases), it runs what the filter names itself.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool RunsCasesItself(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_", 8) == 0) return true;
  }
  return false;
}

// Runs one case in a new process and tells whether it passed.
bool RunCase(const char* program, const std::string& name) {
  const std::string filter = "--gtest_filter=" + name;
  std::vector<char*> arguments{const_cast<char*>(program), const_cast<char*>(filter.c_str()),
                               nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, program, nullptr, nullptr, arguments.data(), environ) != 0) {
    std::fprintf(stderr, "contract: cannot start %s for %s\n", program, name.c_str());
    return false;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
      if (!RunCase("/proc/self/exe", name)) failed.push_back(name);
    }
  }
  std::printf("contract: %d cases, each in a process of its own; %zu failed\n", cases,
              failed.size());
  for (const std::string& name : failed) std::printf("contract: FAILED %s\n", name.c_str());
  return failed.empty() ? 0 : 1;
}
